/*
 * Turns the process's wide command line into UTF-8 strings: GetCommandLineArguments splits it and
 * passes each argument to Utf8FromUtf16, which measures the result first and then converts.
 */
#include "utf8.h"

#include <windows.h>

#include <shellapi.h>

#include <cwchar>

std::string Utf8FromUtf16(const wchar_t* texte)
{
  if (!texte)
    return {};
  const int longueur = static_cast<int>(wcsnlen(texte, 32767));
  const int taille =
      WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, texte, longueur, nullptr, 0, nullptr, nullptr);
  if (taille == 0)
    return {};
  std::string resultat(static_cast<size_t>(taille), '\0');
  if (WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, texte, longueur, resultat.data(), taille, nullptr,
                          nullptr) == 0)
    return {};
  return resultat;
}

std::vector<std::string> GetCommandLineArguments()
{
  int nombre = 0;
  wchar_t** liste = CommandLineToArgvW(GetCommandLineW(), &nombre);
  if (!liste)
    return {};
  std::vector<std::string> arguments;
  // An argument that cannot be converted stays in the list as an empty string, so later positions
  // do not shift.
  for (int i = 1; i < nombre; ++i)
    arguments.push_back(Utf8FromUtf16(liste[i]));
  LocalFree(liste);
  return arguments;
}
