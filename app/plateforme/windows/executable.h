// The running executable, in plain Win32: its path and its version block.
#pragma once

#include <optional>
#include <string>

namespace executable {

// The full path of the running executable; empty when Windows does not tell.
std::wstring chemin();
// The version block's text of `champ` (for example L"CompanyName"), in the block's first
// language; empty when missing.
std::wstring texteVersion(const std::wstring& executable, const wchar_t* champ);
// The fixed product version "major.minor.patch" of the version block.
std::optional<std::wstring> versionFixe(const std::wstring& executable);

} // namespace executable
