/*
 * Builds the toast's XML by joining fixed markup with escaped text. construire sends the title,
 * the text and the payload through echapper, which reads its input once from left to right and
 * decides for each code unit whether to write a reference, copy it, replace it or drop it.
 */
#include "xml_toast.h"

#include <type_traits>

namespace xml_toast {

namespace {

bool _hautSubstitut(char32_t c)
{
  return c >= 0xD800 && c <= 0xDBFF;
}

bool _basSubstitut(char32_t c)
{
  return c >= 0xDC00 && c <= 0xDFFF;
}

} // namespace

std::wstring echapper(std::wstring_view texte)
{
  std::wstring sortie;
  sortie.reserve(texte.size() + texte.size() / 8);
  for (std::size_t i = 0; i < texte.size(); ++i) {
    // Going through the unsigned type first keeps a signed wchar_t from being sign-extended, so
    // the range tests below see the plain code unit.
    const auto c = static_cast<char32_t>(static_cast<std::make_unsigned_t<wchar_t>>(texte[i]));
    switch (c) {
    case U'&': sortie += L"&amp;"; continue;
    case U'<': sortie += L"&lt;"; continue;
    case U'>': sortie += L"&gt;"; continue;
    case U'"': sortie += L"&quot;"; continue;
    case U'\'': sortie += L"&apos;"; continue;
    case U'\t': sortie += L"&#9;"; continue;
    case U'\n': sortie += L"&#10;"; continue;
    case U'\r': sortie += L"&#13;"; continue;
    default: break;
    }
    if (c < 0x20 || c == 0xFFFE || c == 0xFFFF)
      continue;
    if (_hautSubstitut(c) || _basSubstitut(c)) {
      // UTF-16: a pair is kept whole; anywhere else a surrogate is not a character.
      if (sizeof(wchar_t) == 2 && _hautSubstitut(c) && i + 1 < texte.size() &&
          _basSubstitut(static_cast<char32_t>(static_cast<std::make_unsigned_t<wchar_t>>(texte[i + 1])))) {
        sortie += texte[i];
        // The increment consumes the low half here, so the loop does not meet it again and replace
        // it as a lone surrogate.
        sortie += texte[++i];
      } else {
        sortie += static_cast<wchar_t>(0xFFFD);
      }
      continue;
    }
    // Reachable where wchar_t is wider than 16 bits.
    if (c > 0x10FFFF) {
      sortie += static_cast<wchar_t>(0xFFFD);
      continue;
    }
    sortie += texte[i];
  }
  return sortie;
}

std::wstring construire(std::wstring_view titre, std::wstring_view texte, std::wstring_view charge)
{
  return L"<toast launch=\"" + echapper(charge) +
         L"\"><visual><binding template=\"ToastGeneric\"><text>" + echapper(titre) + L"</text><text>" +
         echapper(texte) + L"</text></binding></visual></toast>";
}

} // namespace xml_toast
