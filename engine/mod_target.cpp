#include "engine/mod_target.h"

#include "app/board_directories.h"
#include "core/mod_actions.h"
#include "database/recordset.h"

namespace zp {

ModRecord ModRecordOf(const ModEntry& mod)
{
    return ModRecord {
        ActionCodeOf(mod.ActionType),
        int(mod.ModInst.value_or(0)),
        mod.OldData.value_or(QString()),
        mod.NewData.value_or(QString()),
        mod.FileName.value_or(QString()),
        mod.Comment.value_or(QString()),
    };
}

int ModOrderOf(const ModEntry& mod)
{
    return int(mod.ModOrder.value_or(0));
}

ModTarget ModTargetOf(const BoardLayout& layout, const ModEntry& mod)
{
    ModTarget target;
    target.directory = ResolveModDirectory(layout, LocationIndex(mod.PrimaryDir), FieldValue(mod.ExtendDir));
    target.fileName = mod.FileName.value_or(QString());
    target.relativePath = target.directory.isEmpty() ? target.fileName : target.directory + u'/' + target.fileName;
    // Any root will do: the question is only whether the relative path stays below it.
    target.insideRoot
        = !target.fileName.isEmpty() && JoinInsideRoot(QStringLiteral("/board"), target.relativePath).has_value();
    return target;
}

ModReader::ModReader(const Recordset& mods)
    : rows_(mods)
{
}

ModEntry ModReader::Entry() const
{
    return rows_.Read();
}

const ModTarget& ModReader::Target(const BoardLayout& layout)
{
    const ModEntry mod = rows_.Read(ModTexts::Without);
    auto place = std::tuple(mod.PrimaryDir, mod.ExtendDir, mod.FileName);
    if (placed_ && place == place_)
        return target_;
    target_ = ModTargetOf(layout, mod);
    place_ = std::move(place);
    placed_ = true;
    return target_;
}

QString Below(const QString& root, const QString& relative)
{
    return relative.isEmpty() ? root : root + u'/' + relative;
}

} // namespace zp
