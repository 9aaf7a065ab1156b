// What a program does when libgcrypt meets a fault it cannot report.
#ifndef ZENK_COMMON_CRYPTO_FATAL_ERROR_H_
#define ZENK_COMMON_CRYPTO_FATAL_ERROR_H_

namespace zenk::crypto {

// A function that ends the program with the program's own message and exit
// code; it never returns.
using EndProgram = void (*)() noexcept;

// end_program_on_fatal_error makes libgcrypt's fatal-error path (taken in
// libgcrypt 1.10 when one of its internal allocations that have no error
// result fails, for example while it initialises itself) call `end` instead
// of printing its own text and aborting. For programs only: a library must
// not end the process it is loaded into. Call it before any other crypto
// call; it does not initialise libgcrypt.
void end_program_on_fatal_error(EndProgram end) noexcept;

// program_end is the function given to end_program_on_fatal_error, or null
// when none was (in a library).
EndProgram program_end() noexcept;

}  // namespace zenk::crypto

#endif  // ZENK_COMMON_CRYPTO_FATAL_ERROR_H_
