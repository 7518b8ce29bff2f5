// The take-over of a store's measured furniture as printable elements: the conversion of one piece,
// and the picker in which the user chooses the pieces and the margin.
#pragma once

#include "api/modeles.h"
#include "outils/mobilier.h"

#include <QCoroTask>
#include <QList>
#include <QString>

#include <optional>

class QWidget;

// The elements of one piece: one per part measured in both width and height, `majoration` cm
// added to each side; `magasin` is the store's title quoted in the notes.
QList<ElementRepris> elementsDuMobilier(const MobilierMagasin& piece, const QString& magasin = {},
                                        double majoration = 0);

// Opens the picker over the stores given (the chosen store first, then its brand-wide entry) as
// a form: a dialog in desktop mode, a bottom sheet otherwise. Answers the chosen elements (maybe
// none), or nothing when the picker is cancelled.
QCoro::Task<std::optional<QList<ElementRepris>>> choisirMobilierAReprendre(QWidget* contexte,
                                                                           QList<Magasin> magasins);
