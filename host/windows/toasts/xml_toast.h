// The XML of one toast: a title, a text and the payload handed back on a click. Every text is
// escaped, so that it shows as typed and never changes the toast's structure. Portable C++, so
// that it is also tested on Linux.
#pragma once

#include <string>
#include <string_view>

namespace xml_toast {

// The text escaped for an element's content or an attribute's value: the five markup characters
// and tab, line feed and carriage return as references; characters that XML cannot hold (the
// other control characters, U+FFFE, U+FFFF) left out; a lone surrogate replaced by U+FFFD.
std::wstring echapper(std::wstring_view texte);

// <toast launch="payload"> with one generic binding holding the title and the text.
std::wstring construire(std::wstring_view titre, std::wstring_view texte, std::wstring_view charge);

} // namespace xml_toast
