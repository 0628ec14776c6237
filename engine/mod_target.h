#pragma once

#include "database/hack_rows.h"
#include "engine/modification_engine.h"

#include <QString>
#include <tuple>

namespace zp {

struct BoardLayout;
class Recordset;

// Where the board file of a mod lives, relative to the source, output and work folders.
struct ModTarget
{
    QString directory; // the mod's location folder (ResolveModDirectory), "" for the board root
    QString fileName; // the mod's FileName
    QString relativePath; // directory + "/" + fileName, or fileName alone at the root
    bool insideRoot = true; // false when location, sub-path or name would lead out of the board
};

// A mod row as the engine takes it: Null texts are empty, a Null instance is 0 ("All"), an action
// code outside the six is -1.
ModRecord ModRecordOf(const ModEntry& mod);
// The ModOrder of a mod row, 0 when it is Null.
int ModOrderOf(const ModEntry& mod);
// Where the board file of a mod row lives in the hack's board `layout`.
ModTarget ModTargetOf(const BoardLayout& layout, const ModEntry& mod);

// Reads the mods of a HackData recordset at its current row, the columns found once: for runs over
// many mods. A mod naming the same place as the one read before it gets that one's target.
class ModReader
{
public:
    explicit ModReader(const Recordset& mods);
    ModEntry Entry() const;
    const ModTarget& Target(const BoardLayout& layout);

private:
    ModRowReader rows_;
    std::tuple<OptNumber, OptText, OptText> place_; // PrimaryDir, ExtendDir and FileName of the last target
    bool placed_ = false;
    ModTarget target_;
};

// root + "/" + relative, or root alone when relative is empty.
QString Below(const QString& root, const QString& relative);

} // namespace zp
