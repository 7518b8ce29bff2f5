// The read-only cards of a job summary wherever jobs are listed: the full card `CarteTravail` in
// its four modes (jobs list, tasks to do, in progress and done, urgent jobs of the dashboard), the
// compact card `CarteEtape` of a board column, and the short label of a pending action.
//
// Each card is one button that draws its own texts, tags and pills: a list of two thousand jobs
// stays two thousand widgets. What a card shows is computed once, in `contenu()`, for the tests
// and for accessibility.
#pragma once

#include "api/modeles.h"
#include "widgets/communs.h"

#include <QAbstractButton>

#include <functional>
#include <optional>
#include <utility>
#include <vector>

enum class ModeCarte { aFaire, enCours, fait, liste };

// The lower-case label of an action code ("envoyer_devis" → "devis à envoyer"); any other code with
// its underscores replaced by blanks.
QString libelleAction(const QString& code);

namespace cartes_travail {
// Urgent: priority 2 or more, at a step from 1 to 11.
bool urgent(const TravailCarte& travail);
// The delivery date counts only up to step 11.
bool livraisonCompte(const TravailCarte& travail);
} // namespace cartes_travail

// The full card: the first line (action, step or status) with its tags, the title, "client ·
// reference", the step bar in mode `liste`, the pills and the due line.
class CarteTravail : public QAbstractButton {
  Q_OBJECT

public:
  struct Contenu {
    QString premiereLigne;
    QRgb couleurPremiereLigne = 0;
    std::vector<std::pair<QString, TonEtiquette>> etiquettes;
    QString titre;
    QString sousTitre;
    bool barre = false; // the step bar (mode `liste`)
    QStringList pastilles;
    std::optional<QString> echeance;
    bool echeanceEnRetard = false; // red and medium weight
  };

  CarteTravail(TravailCarte travail, ModeCarte mode, std::function<void()> toucher = {},
               QWidget* parent = nullptr);

  static Contenu contenuDe(const TravailCarte& travail, ModeCarte mode);
  // The due line: the installation appointment, else the delivery day, else none.
  static std::optional<QString> echeance(const TravailCarte& travail);

  const TravailCarte& travail() const { return travail_; }
  ModeCarte mode() const { return mode_; }
  const Contenu& contenu() const { return contenu_; }
  BarreEtapes* barreEtapes() const { return barre_; }

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int largeur) const override;

protected:
  void paintEvent(QPaintEvent* evenement) override;
  void resizeEvent(QResizeEvent* evenement) override;

private:
  int _disposer(int largeur, QPainter* p) const;

  TravailCarte travail_;
  ModeCarte mode_;
  Contenu contenu_;
  BarreEtapes* barre_ = nullptr;
  mutable std::pair<int, int> hauteur_{-1, 0};
};

// The compact card of a board column: the reference with the lateness or the date, the title, the
// client, then the tags and pills with the square of the person in charge.
class CarteEtape : public QAbstractButton {
  Q_OBJECT

public:
  static constexpr QRgb rouge = 0xFFB42318;
  static constexpr QRgb carre = 0xFF0F3A4D;

  struct Contenu {
    QString reference;
    std::optional<QString> retard; // "● en retard" with " · dd/MM" when the date shows
    std::optional<QString> date;   // "dd/MM" alone, when not late
    QString titre;
    QString client;
    std::vector<std::pair<QString, TonEtiquette>> etiquettes;
    QStringList pastilles;
    std::optional<Personne> responsable;
  };

  CarteEtape(TravailCarte travail, std::function<void()> toucher = {}, QWidget* parent = nullptr);

  static Contenu contenuDe(const TravailCarte& travail);

  const TravailCarte& travail() const { return travail_; }
  const Contenu& contenu() const { return contenu_; }

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int largeur) const override;
  // Where the square of the person is drawn at the card's width; empty without one.
  QRect rectResponsable() const;

protected:
  bool event(QEvent* evenement) override;
  void paintEvent(QPaintEvent* evenement) override;

private:
  int _disposer(int largeur, QPainter* p, QRect* carre = nullptr) const;

  TravailCarte travail_;
  Contenu contenu_;
  mutable std::pair<int, int> hauteur_{-1, 0};
};

// A column of cards (or any widgets of height-for-width) laid out top to bottom, `ecart` apart,
// at the column's width. Cheaper than a box layout for lists of thousands.
class PileCartes : public QWidget {
  Q_OBJECT

public:
  explicit PileCartes(int ecart, QWidget* parent = nullptr);
  void ajouter(QWidget* carte);
  const std::vector<QWidget*>& cartes() const { return cartes_; }

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int largeur) const override;

protected:
  void resizeEvent(QResizeEvent* evenement) override;

private:
  int _disposer(int largeur, bool appliquer) const;

  int ecart_;
  std::vector<QWidget*> cartes_;
  mutable std::pair<int, int> hauteur_{-1, 0};
};
