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
#include <QAbstractScrollArea>
#include <QPointer>

#include <map>

#include <functional>
#include <optional>
#include <utility>
#include <vector>

enum class ModeCarte { aFaire, enCours, fait, liste };

// The heights last computed for two widths: a layout pass asks for a few widths in turn.
struct CacheHauteurs {
  std::pair<int, int> entrees[2] = {{-1, 0}, {-1, 0}};
  int prochaine = 0;
  template <class F> int pour(int largeur, F&& calculer)
  {
    for (const auto& [l, h] : entrees)
      if (l == largeur)
        return h;
    const int h = calculer(largeur);
    entrees[prochaine] = {largeur, h};
    prochaine = 1 - prochaine;
    return h;
  }
  void oublier() { entrees[0] = entrees[1] = {-1, 0}; }
};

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
    bool operator==(const Contenu&) const = default;
  };

  CarteTravail(TravailCarte travail, ModeCarte mode, std::function<void()> toucher = {},
               QWidget* parent = nullptr);
  // Shows another summary or mode in place: the same widget, laid out and painted again only when
  // what it shows changed (answered true then).
  bool definir(TravailCarte travail, ModeCarte mode);

  static Contenu contenuDe(const TravailCarte& travail, ModeCarte mode);
  // The card's height for that content at that width, without a card.
  static int hauteurPour(const Contenu& contenu, int largeur);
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
  static int _disposerContenu(const Contenu& contenu, int largeur, QPainter* p, QRect* barre);
  void _appliquer();

  TravailCarte travail_;
  ModeCarte mode_;
  Contenu contenu_;
  BarreEtapes* barre_ = nullptr;
  mutable CacheHauteurs hauteurs_;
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
    mutable int largeurTitre = -1;                // measured at the first layout
    mutable std::pair<int, int> titreMesure{-1, 0}; // the wrapped title's height at a width
  };

  CarteEtape(TravailCarte travail, std::function<void()> toucher = {}, QWidget* parent = nullptr);

  static Contenu contenuDe(const TravailCarte& travail);
  static int hauteurPour(const Contenu& contenu, int largeur);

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
  static int _disposerContenu(const Contenu& contenu, int largeur, QPainter* p, QRect* carre);

  TravailCarte travail_;
  Contenu contenu_;
  mutable CacheHauteurs hauteurs_;
};

// A column of cards laid out top to bottom, `ecart` apart, at the column's width. Only the cards
// near the visible part of the nearest scroll area above are widgets: they are made by
// `fabrique` as they come into view and dropped when they are far from it, so that a list of
// thousands shows its first frame as fast as a list of ten. The heights come from `hauteur`,
// without widgets.
class PileCartes : public QWidget {
  Q_OBJECT

public:
  using Hauteur = std::function<int(int index, int largeur)>;
  using Fabrique = std::function<QWidget*(int index, QWidget* parent)>;
  static constexpr int marge = 400; // px made beyond the visible part, above and below

  PileCartes(int ecart, int nombre, Hauteur hauteur, Fabrique fabrique, QWidget* parent = nullptr);
  int nombre() const { return nombre_; }
  // The cards that are widgets now, in order; the card of an index, or null.
  QList<QWidget*> cartes() const;
  QWidget* carte(int index) const;

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int largeur) const override;

protected:
  void resizeEvent(QResizeEvent* evenement) override;
  void showEvent(QShowEvent* evenement) override;

private:
  const std::vector<int>& _positions(int largeur) const;
  void _suivreDefilement();
  void _materialiser();

  int ecart_;
  int nombre_;
  Hauteur hauteur_;
  Fabrique fabrique_;
  std::map<int, QWidget*> cartes_;
  QPointer<QAbstractScrollArea> zone_;
  struct Positions {
    int largeur = -1;
    std::vector<int> hauts = {0}; // the top of each card, then the total height
  };
  // A layout pass asks for several widths (with and without a scroll bar): four are kept.
  static constexpr int nombrePositions = 4;
  mutable Positions positions_[nombrePositions];
  mutable int prochaines_ = 0;
  mutable CacheHauteurs hauteurs_;
};
