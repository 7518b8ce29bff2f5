// Command-line arguments as UTF-8.
#pragma once

#include <string>
#include <vector>

// UTF-8 of a wide text; empty for null, empty or invalid UTF-16.
std::string Utf8FromUtf16(const wchar_t* texte);

// The process's command-line arguments after the first (the program's own path).
std::vector<std::string> GetCommandLineArguments();
