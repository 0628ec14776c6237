#include "app/board_directories.h"
#include "core/mod_actions.h"
#include "database/database.h"
#include "database/hack_rows.h"
#include "database/recordset.h"
#include "database/sql.h"
#include "program_folder_fixture.h"

using namespace zp;

namespace {

class HackRowsTest : public ProgramFolderFixture
{
protected:
    Recordset& Mods()
    {
        Recordset& mods = *state.HackDataRecordset;
        mods.ReOpen(sql::SelectHackDataOf + QString("1"));
        return mods;
    }
};

} // namespace

TEST_F(HackRowsTest, AModRowReadsBackAsWrittenWithNullAndEmptyTextApart)
{
    const ModEntry written {"forum.cgi", 0, 2, 1, "", "old\r\nline", std::nullopt, Replace, std::nullopt};
    Recordset& mods = Mods();
    mods.AddNew();
    mods.SetValue("HackNum", 1);
    WriteModEntry(mods, written);
    mods.Update();

    Mods(); // read back from the database
    EXPECT_EQ(ReadModEntry(mods), written);
    const ModRowReader reader(mods);
    EXPECT_EQ(reader.Read(), written);
    ModEntry withoutTexts = written;
    withoutTexts.OldData.reset();
    EXPECT_EQ(reader.Read(ModTexts::Without), withoutTexts);
}

TEST_F(HackRowsTest, NothingButAnIntegerInANumberColumnPassesForANumber)
{
    state.Connection.Execute("INSERT INTO [HackData] ([HackNum], [ModInst], [PrimaryDir], [ActionType], [ModOrder]) "
                             "VALUES (1, 'all', X'05', 2.5, 4294967297)");
    const ModEntry mod = ModRowReader(Mods()).Read();
    EXPECT_EQ(mod.ModInst, std::nullopt);
    EXPECT_EQ(mod.PrimaryDir, std::nullopt);
    EXPECT_EQ(mod.ActionType, std::nullopt);
    EXPECT_EQ(mod.ModOrder, 4294967297);
    // Neither a stray value nor a number past 32 bits becomes "Add Before" or the first location.
    EXPECT_EQ(ActionCodeOf(mod.ActionType), -1);
    EXPECT_EQ(ActionCodeOf(mod.ModOrder), -1);
    EXPECT_EQ(LocationIndex(mod.PrimaryDir), -1);
    EXPECT_EQ(LocationIndex(mod.ModOrder), -1);
    EXPECT_EQ(LocationIndex(OptNumber(3)), 3);
}
