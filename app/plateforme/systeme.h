// TEMPORARY stand-in until the platform layer lands.
#pragma once
#include <QCoreApplication>
namespace systeme {
inline QString cheminExecutable() { return QCoreApplication::applicationFilePath(); }
inline QString nomOrdinateur() { return QStringLiteral("poste"); }
}
