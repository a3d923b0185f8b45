#pragma once

#include <string>

namespace tambelio {

// The Windows per-user data protection (DPAPI): bytes sealed so that only the same user
// account on the same computer can open them. No Qt here: built by the MinGW check.
// On failure both return false and `error` says why (never with the bytes themselves).
bool protectForUser(const std::string& clear, std::string& sealed, std::string& error);
bool unprotectForUser(const std::string& sealed, std::string& clear, std::string& error);

}  // namespace tambelio
