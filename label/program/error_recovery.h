#pragma once
// The program's one error handler: the error number on row 23, the bell, a pause, and back to
// the main-menu question on whatever screen is showing.

namespace label {

struct Program;

// Entered only by the error trap; ends by resuming at the main menu.
[[noreturn]] void errorRecovery(Program& program);

}  // namespace label
