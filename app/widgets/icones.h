// The application's line icons, drawn in any colour.
#pragma once

#include <QColor>
#include <QIcon>
#include <QPixmap>
#include <QString>

QIcon icone(const QString& nom, const QColor& couleur, int taille = 20);
QPixmap pixmapIcone(const QString& nom, const QColor& couleur, int taille = 20, qreal ratio = 1.0);
bool iconeConnue(const QString& nom);
