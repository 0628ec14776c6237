#include "database/hack_rows.h"

#include "database/recordset.h"

#include <iterator>

namespace zp {

namespace {

// A column of a table and the member of its row that holds it: a text or a number.
template <class Row>
struct Column
{
    const char* name;
    OptText Row::*text = nullptr;
    OptNumber Row::*number = nullptr;
};

constexpr Column<HackInfoFields> HackInfoColumns[] = {
    {"HackType", nullptr, &HackInfoFields::HackType},
    {"Name", &HackInfoFields::Name},
    {"AuthName", &HackInfoFields::AuthName},
    {"AuthEmail", &HackInfoFields::AuthEmail},
    {"HomePage", &HackInfoFields::HomePage},
    {"UpdateURL", &HackInfoFields::UpdateURL},
    {"Copyright", &HackInfoFields::Copyright},
    {"Version", &HackInfoFields::Version},
    {"PreInstallCom", &HackInfoFields::PreInstallCom},
    {"PostInstallCom", &HackInfoFields::PostInstallCom},
    {"Comments", &HackInfoFields::Comments},
};

constexpr Column<ModEntry> ModColumns[] = {
    {"FileName", &ModEntry::FileName},
    {"ModInst", nullptr, &ModEntry::ModInst},
    {"ModOrder", nullptr, &ModEntry::ModOrder},
    {"PrimaryDir", nullptr, &ModEntry::PrimaryDir},
    {"ExtendDir", &ModEntry::ExtendDir},
    {"OldData", &ModEntry::OldData},
    {"NewData", &ModEntry::NewData},
    {"ActionType", nullptr, &ModEntry::ActionType},
    {"Comment", &ModEntry::Comment},
};
static_assert(std::size(ModColumns) == 9, "ModRowReader keeps one index per column");

constexpr Column<SupportFileEntry> SupportFileColumns[] = {
    {"Location", nullptr, &SupportFileEntry::Location},
    {"CustomDir", &SupportFileEntry::CustomDir},
};

OptText TextOf(const QVariant& stored)
{
    return stored.isNull() ? OptText() : OptText(stored.toString());
}

template <class Row>
void Take(Row& row, const Column<Row>& column, const QVariant& stored)
{
    if (column.text)
        row.*column.text = TextOf(stored);
    else
        row.*column.number = NumberOf(stored);
}

template <class Row, std::size_t N>
Row ReadRow(const Recordset& rs, const Column<Row> (&columns)[N])
{
    Row row;
    for (const Column<Row>& c : columns)
        Take(row, c, rs.Value(QLatin1String(c.name)));
    return row;
}

template <class Row, std::size_t N>
void WriteRow(Recordset& rs, const Row& row, const Column<Row> (&columns)[N])
{
    for (const Column<Row>& c : columns)
        rs.SetValue(QLatin1String(c.name), c.text ? FieldValue(row.*c.text) : FieldValue(row.*c.number));
}

} // namespace

OptText TextField(const Recordset& rs, const QString& field)
{
    return TextOf(rs.Value(field));
}

OptNumber NumberField(const Recordset& rs, const QString& field)
{
    return NumberOf(rs.Value(field));
}

OptNumber NumberOf(const QVariant& stored)
{
    switch (stored.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
        return stored.toLongLong();
    default:
        return std::nullopt;
    }
}

QVariant FieldValue(const OptText& value)
{
    return value ? QVariant(*value) : QVariant();
}

QVariant FieldValue(const OptNumber& value)
{
    return value ? QVariant(*value) : QVariant();
}

OptText NullIfEmptyText(const QString& text)
{
    return text.isEmpty() ? OptText() : OptText(text);
}

HackInfoFields ReadHackInfoFields(const Recordset& rs)
{
    return ReadRow(rs, HackInfoColumns);
}

void WriteHackInfoFields(Recordset& rs, const HackInfoFields& info)
{
    WriteRow(rs, info, HackInfoColumns);
}

SupportFileEntry ReadSupportFileEntry(const Recordset& rs)
{
    SupportFileEntry file = ReadRow(rs, SupportFileColumns);
    file.FileName = rs.Text(QStringLiteral("FileName"));
    return file;
}

void WriteSupportFileEntry(Recordset& rs, const SupportFileEntry& file)
{
    WriteRow(rs, file, SupportFileColumns);
    rs.SetValue(QStringLiteral("FileName"), file.FileName);
}

ModEntry ReadModEntry(const Recordset& rs)
{
    return ReadRow(rs, ModColumns);
}

void WriteModEntry(Recordset& rs, const ModEntry& mod)
{
    WriteRow(rs, mod, ModColumns);
}

ModRowReader::ModRowReader(const Recordset& mods)
    : mods_(mods)
{
    for (std::size_t i = 0; i < std::size(ModColumns); ++i)
        columns_[i] = mods.FieldIndex(QLatin1String(ModColumns[i].name));
}

ModEntry ModRowReader::Read(ModTexts texts) const
{
    ModEntry mod;
    for (std::size_t i = 0; i < std::size(ModColumns); ++i) {
        const bool longText = ModColumns[i].text == &ModEntry::OldData || ModColumns[i].text == &ModEntry::NewData;
        if (texts == ModTexts::With || !longText)
            Take(mod, ModColumns[i], mods_.Value(columns_[i]));
    }
    return mod;
}

} // namespace zp
