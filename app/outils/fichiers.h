// TEMPORARY stand-in until the file helpers land.
#pragma once
#include <QDesktopServices>
#include <QUrl>
inline bool ouvrirLien(const QUrl& url)
{
  if (url.scheme() != QLatin1String("http") && url.scheme() != QLatin1String("https"))
    return false;
  return QDesktopServices::openUrl(url);
}
