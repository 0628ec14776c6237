#pragma once

#include <QString>
#include <QVariant>
#include <optional>

namespace zp {

class Recordset;

using OptText = std::optional<QString>; // a nullable text field
using OptNumber = std::optional<qint64>; // a nullable integer field

// The HackInfo fields a hack is described by (those that travel in a hack file).
struct HackInfoFields
{
    OptNumber HackType;
    OptText Name;
    OptText AuthName;
    OptText AuthEmail;
    OptText HomePage;
    OptText UpdateURL;
    OptText Copyright;
    OptText Version;
    OptText PreInstallCom;
    OptText PostInstallCom;
    OptText Comments;

    bool operator==(const HackInfoFields&) const = default;
};

// One HackFiles row without its bytes (they are streamed on their own). A Null name reads as "".
struct SupportFileEntry
{
    OptNumber Location;
    QString FileName;
    OptText CustomDir;

    bool operator==(const SupportFileEntry&) const = default;
};

// One HackData row without its hack number.
struct ModEntry
{
    OptText FileName;
    OptNumber ModInst;
    OptNumber ModOrder;
    OptNumber PrimaryDir;
    OptText ExtendDir;
    OptText OldData;
    OptText NewData;
    OptNumber ActionType;
    OptText Comment;

    bool operator==(const ModEntry&) const = default;
};

// A nullable field of the current row. A number field holds a number only when an integer is
// stored; Null, text, a fraction or bytes read as Null, so that nothing stray passes for 0.
OptText TextField(const Recordset& rs, const QString& field);
OptNumber NumberField(const Recordset& rs, const QString& field);
OptNumber NumberOf(const QVariant& stored);
QVariant FieldValue(const OptText& value);
// A text box's value as a row holds it: Null when the text is empty.
OptText NullIfEmptyText(const QString& text);
QVariant FieldValue(const OptNumber& value);

// A row read from the current row, or written into the new or current row (without Update; the
// hack number, LastMod and the support file's bytes are the caller's).
HackInfoFields ReadHackInfoFields(const Recordset& rs);
void WriteHackInfoFields(Recordset& rs, const HackInfoFields& info);
SupportFileEntry ReadSupportFileEntry(const Recordset& rs);
void WriteSupportFileEntry(Recordset& rs, const SupportFileEntry& file);
ModEntry ReadModEntry(const Recordset& rs);
void WriteModEntry(Recordset& rs, const ModEntry& mod);

// Whether a mod is read with its old and new data. Those are long texts, each read from the
// database on its own when asked for: a pass that picks mods by their file or lists them reads
// them without.
enum class ModTexts { With, Without };

// Reads the mods of a HackData recordset with the columns found once: for runs over many mods.
class ModRowReader
{
public:
    explicit ModRowReader(const Recordset& mods);
    ModEntry Read(ModTexts texts = ModTexts::With) const; // the current row

private:
    const Recordset& mods_;
    int columns_[9];
};

} // namespace zp
