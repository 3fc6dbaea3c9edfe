// Native failures whose Python message cannot say why carry the reason as an
// exception note (shown by every traceback), keeping their type and message.
#pragma once

namespace Bindings {

// For the functions of this module only: a plain text thrown as a failure
// still raises RuntimeError "Caught an unknown exception!", now noted with that
// text; a standard exception that explains itself (Errors::Explained) raises
// what it always did, noted with its reason.
void register_error_notes();

}  // namespace Bindings
