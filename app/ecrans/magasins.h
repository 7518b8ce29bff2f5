// The store bank: its vocabulary (formats, furniture short codes, dimension texts, the search
// test), the search field and the store list shared by its pages, and the bank screen.
#pragma once

#include "api/modeles.h"
#include "ecrans/provisoire.h"

#include <QAbstractButton>
#include <QLineEdit>
#include <QScrollArea>

#include <functional>
#include <optional>

class QAction;
class QVBoxLayout;

// --- vocabulary ---

// The label of a store format ("hypermarche" -> "Hypermarché"); an unknown code unchanged.
QString libelleFormat(const QString& format);
// The short code of a furniture type ("tg" -> "TG", "vitrine" -> "Vitrine"); an unknown type unchanged.
QString sigleMobilier(const QString& type);
// The label of a furniture type ("cp" -> "Cache-palette (CP)"); an unknown type unchanged.
QString libelleMobilier(const QString& type);
// The measured values of those keys, "?" for the ones not measured, joined by " × " and followed
// by " cm"; absent when none is measured.
std::optional<QString> cotes(const MobilierMagasin& piece, const QStringList& cles);
// Whether every word of the search occurs in the store's brand, name, governorate and format
// label, case and accents aside. A blank search matches every store.
bool magasinCorrespond(const MagasinResume& magasin, const QString& recherche);
// The sum of the store's measured-furniture counts.
qint64 mobilierMesure(const MagasinResume& magasin);

// --- the views of the store pages ---

// The search field: a search icon, the hint, and while there is text a clear button. It filters
// nothing itself: the page reads the text after each `change`.
class ChampRechercheMagasins : public QLineEdit {
  Q_OBJECT

public:
  explicit ChampRechercheMagasins(bool autofocus, QWidget* parent = nullptr);
  QAction* effacer() const { return effacer_; }

Q_SIGNALS:
  void change();

protected:
  void showEvent(QShowEvent* evenement) override;

private:
  QAction* effacer_;
  bool autofocus_;
  bool focusDonne_ = false;
};

// One store of the list; the whole row is the tap target.
class LigneMagasin : public QAbstractButton {
  Q_OBJECT

public:
  explicit LigneMagasin(const MagasinResume& magasin, QWidget* parent = nullptr);
  const MagasinResume& magasin() const { return magasin_; }
  QString titre() const;
  QString detail() const;
  // The texts of the row, for the tests and for accessibility.
  static QString titreDe(const MagasinResume& magasin);
  static QString detailDe(const MagasinResume& magasin);
  QSize sizeHint() const override;

protected:
  void paintEvent(QPaintEvent* evenement) override;

private:
  MagasinResume magasin_;
};

// The scrolling store list: a heading each time the brand changes, one row per store, the empty
// state, and the add button when there is an add action.
class ListeMagasins : public QScrollArea {
  Q_OBJECT

public:
  using Ouvrir = std::function<void(qint64 magasin)>;
  using Ajouter = std::function<void()>;

  ListeMagasins(Ouvrir ouvrir, Ajouter ajouter = {}, QWidget* parent = nullptr);
  // Shows these stores (already filtered, in their order) for that search.
  void definir(const QList<MagasinResume>& magasins, const QString& recherche);
  QList<LigneMagasin*> lignes() const;
  QStringList entetes() const;
  QString texteVide() const; // empty when there are stores

private:
  Ouvrir ouvrir_;
  Ajouter ajouter_;
  QWidget* contenu_;
  QVBoxLayout* colonne_;
};

// --- the bank screen ---

class EcranMagasins : public EcranProvisoire {
  Q_OBJECT
public:
  explicit EcranMagasins(bool integre, QWidget* parent = nullptr)
      : EcranProvisoire(QStringLiteral("Magasins"), parent), integre_(integre)
  {
    setObjectName(QStringLiteral("EcranMagasins"));
  }
  bool integre() const { return integre_; }

private:
  bool integre_;
};
