// SVG documents of the renderer's tests.
#pragma once

#include <QString>

// Holds SVG text in two forms: a complete document with its own root, and bare figures drawn for a
// 24 by 24 box. The figures have no root element, so icone() must wrap them before they can be
// parsed as documents. The raw strings use the delimiter s because attributes such as scale(0.9)"
// contain the pair that would end a plain raw string.
const char* const kLogo =
    R"s(<svg xmlns="http://www.w3.org/2000/svg" width="200" height="200" viewBox="0 0 200 200">
  <title>Logo</title>
  <rect width="200" height="200" fill="#FFFFFF"/>
  <g fill="none" stroke="#0F3A4D" stroke-width="8" stroke-linecap="square" stroke-linejoin="miter">
    <path d="M18,74H44M31,74V110 M53,98H77A12,12 0 1 0 74,106 M86,86V110M86,98A12,12 0 0 1 110,98V110 M119,86H141L119,110H141 M174,86V110 M183,70V110"/>
    <circle cx="162" cy="98" r="12"/>
  </g>
  <rect x="14" y="132" width="124" height="8" fill="#14729A"/>
  <rect x="144" y="132" width="24" height="8" fill="#1C90BF"/>
</svg>)s";

const char* const kErreur =
    R"s(<circle cx="12" cy="12" r="9" fill="none" stroke="#B42318" stroke-width="2"/>)s"
    R"s(<path d="M12 7v6.5" stroke="#B42318" stroke-width="2.2" stroke-linecap="round"/>)s"
    R"s(<circle cx="12" cy="16.8" r="1.3" fill="#B42318"/>)s";
const char* const kHorsLigne =
    R"s(<path d="M2.5 9a14 14 0 0 1 19 0M5.8 12.5a9.5 9.5 0 0 1 12.4 0" fill="none" stroke="#000" stroke-width="2" stroke-linecap="round"/>)s"
    R"s(<path d="M3.5 3.5l17 17" stroke="#000" stroke-width="2.2" stroke-linecap="round"/>)s";
const char* const kCloche =
    R"s(<path d="M6 17v-6a6 6 0 0 1 12 0v6l1.5 1.5h-15z" fill="none" stroke="#14729A" stroke-width="1.8" stroke-linejoin="round"/>)s";
// T mirrors the previous control point: (7,22) about (4.5,18.5) gives (2,15). The group's
// transform and opacity end after the polygon, so the ellipse and line keep untransformed
// coordinates.
const char* const kCourbes =
    R"s(<g transform="translate(1 1) scale(0.9)" opacity="0.8"><path d="M2 12C2 6 6 2 12 2s10 4 10 10-4 10-10 10Q7 22 4.5 18.5T2 12z" fill="#1C90BF" fill-rule="evenodd"/>)s"
    R"s(<polygon points="8,8 16,8 12,16" style="fill:#FFFFFF;stroke:#0F3A4D;stroke-width:1"/></g>)s"
    R"s(<ellipse cx="12" cy="20" rx="6" ry="2" fill="rgb(242,207,107)"/><line x1="2" y1="2" x2="22" y2="2" stroke="red"/>)s";

// The figure is inserted as markup, unescaped, and read one byte per character, so it must stay
// within Latin-1.
inline QString icone(const char* figure)
{
  return QStringLiteral(R"s(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 24 24">%1</svg>)s")
      .arg(QString::fromLatin1(figure));
}
