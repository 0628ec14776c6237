#pragma once

#include "database/hack_rows.h"

#include <QString>

namespace zp {

// Action codes of a mod (HackData.ActionType).
enum ActionCode : int { AddBefore = 0, AddAfter = 1, Insert = 2, Append = 3, Replace = 4, Delete = 5 };

// Whether the code is one of the six actions (0 to 5).
bool IsActionCode(int actionType);
// The action code a stored ActionType holds: the number when it is 0 to 5, otherwise -1 (an unknown
// action), so that Null (as which text and bytes read) and numbers past 32 bits never pass for
// "Add Before".
int ActionCodeOf(const OptNumber& stored);
// How a mod's instance reads in lists and the text export: "All" for 0, the number otherwise, empty
// text for Null.
QString InstanceName(const OptNumber& instance);
// "Add Before", "Add After", "Insert", "Append", "Replace", "Delete"; empty text for any other code.
QString ActionName(int actionType);

} // namespace zp
