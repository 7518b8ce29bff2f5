/*
 * Turns measured store furniture into printable elements and runs the form in which pieces and a
 * margin are chosen. One conversion function does the calculation; the form calls it when built,
 * to separate measured pieces from unmeasured ones, at each change, to rewrite the detail lines
 * and the count, and on submission, to make the answer. The ticked piece ids and the margin field
 * are the only state behind these results, so what is displayed and what is returned agree. The
 * coroutine at the end opens a layer, puts the form in it and waits for it to close.
 */
#include "ecrans/magasins/reprise_mobilier.h"

#include "ecrans/magasins/magasins.h"
#include "outils/format.h"
#include "socle/theme.h"
#include "widgets/communs.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QSet>
#include <QVBoxLayout>

#include <algorithm>
#include <vector>

// Prepares the texts common to the piece, then lets the type choose which dimension keys are
// paired by `partie`. A piece without a usable pair, or of a type found neither here nor in the
// parts table, gives an empty list.
QList<ElementRepris> elementsDuMobilier(const MobilierMagasin& piece, const QString& magasin,
                                        double majoration)
{
  const QString sigle = sigleMobilier(piece.type);
  const QString nom = piece.nom.trimmed();
  QString base = sigle;
  // The short code goes before the name unless the name already starts with it after normalising:
  // for "tg", "TG entrée" is kept and "Entrée" becomes "TG Entrée".
  if (!nom.isEmpty())
    base = banques::normaliser(nom).startsWith(banques::normaliser(sigle))
               ? nom
               : sigle + QLatin1Char(' ') + nom;
  const qint64 q = piece.quantite.value_or(1);
  QString prefixe = QStringLiteral("Repris de la banque des magasins");
  if (!magasin.isEmpty())
    prefixe += QStringLiteral(" (") + magasin + QLatin1Char(')');
  // The note quotes the measured sizes, not the enlarged ones, so a positive margin has to be
  // mentioned beside them.
  const QString suffixe =
      majoration > 0 ? QStringLiteral(", majorées de ") + Format::nombre(majoration) + QStringLiteral(" cm")
                     : QString();

  QList<ElementRepris> r;
  // Adds one element, or nothing when its width or height is missing. The cited keys only feed the
  // note, so an unmeasured depth shows as "?" there without dropping the part.
  const auto partie = [&](const QString& nomPartie, const QString& cleLargeur, const QString& cleHauteur,
                          qint64 quantite, const QStringList& cites, const QString& designation = {}) {
    const std::optional<double> largeur = piece.cote(cleLargeur);
    const std::optional<double> hauteur = piece.cote(cleHauteur);
    if (!largeur || !hauteur)
      return;
    // With 90 × 140 measured and a margin of 10, the element is 100 × 150: the margin is added
    // once to each dimension, not once per edge.
    r << ElementRepris{designation.isEmpty() ? base + QStringLiteral(" — ") + nomPartie : designation,
                       *largeur + majoration,
                       *hauteur + majoration,
                       prefixe + QStringLiteral(" : ") + cotes(piece, cites).value_or(QString()) + suffixe +
                           QLatin1Char('.'),
                       nomPartie,
                       quantite};
  };

  // These types have a single face, named after the piece alone, without the short code, or after
  // the type's label when the piece has no name.
  if (piece.type == u"vitrine" || piece.type == u"mur") {
    const QString libelle = libelleMobilier(piece.type);
    partie(libelle.toLower(), QStringLiteral("largeur_cm"), QStringLiteral("hauteur_cm"), q,
           {QStringLiteral("largeur_cm"), QStringLiteral("hauteur_cm")}, nom.isEmpty() ? libelle : nom);
  } else if (piece.type == u"cp") {
    const QStringList cites{QStringLiteral("longueur_cm"), QStringLiteral("largeur_cm"),
                            QStringLiteral("hauteur_cm")};
    // Each piece has two faces of each kind, so a quantity of 3 gives 6 length faces and 6 width
    // faces. The pairs are tested separately: without a width, the length faces are still
    // produced.
    partie(QStringLiteral("faces longueur"), QStringLiteral("longueur_cm"), QStringLiteral("hauteur_cm"),
           2 * q, cites);
    partie(QStringLiteral("faces largeur"), QStringLiteral("largeur_cm"), QStringLiteral("hauteur_cm"), 2 * q,
           cites);
  } else {
    for (const auto& [type, parties] : modeles::partiesMobilier()) {
      if (type != piece.type)
        continue;
      for (const modeles::CodeLibelle& p : parties) {
        const QString largeur = modeles::cleDimension(p.code, u"largeur");
        const QString hauteur = modeles::cleDimension(p.code, u"hauteur");
        const QString profondeur = modeles::cleDimension(p.code, u"profondeur");
        // The part coded "cotes" counts twice per piece: for a quantity of 3 it gives 6, and the
        // other parts give 3.
        partie(p.libelle.toLower(), largeur, hauteur, p.code == u"cotes" ? 2 * q : q,
               {largeur, hauteur, profondeur});
      }
    }
  }
  return r;
}

namespace {

// A check box whose whole line is the tap target.
class _Case : public QCheckBox {
public:
  using QCheckBox::QCheckBox;

protected:
  bool hitButton(const QPoint& position) const override { return rect().contains(position); }
};

// The piece's name, or its type's short code.
QString _nomPiece(const MobilierMagasin& piece)
{
  return piece.nom.isEmpty() ? sigleMobilier(piece.type) : piece.nom;
}

// The picker form. Pieces are selected by id across the stores given, so ids must differ from one
// store to another. Measured pieces start ticked, and a single margin applies to them.
class _RepriseMobilier : public Formulaire {
public:
  _RepriseMobilier(QList<Magasin> magasins, QWidget* parent)
      : Formulaire(
            QStringLiteral("reprendre le mobilier"),
            {.sousTitre = QStringLiteral("Chaque partie mesurée devient un élément à imprimer (largeur × "
                                         "hauteur). Quantités et désignations se corrigent ensuite "
                                         "élément par élément."),
             .legende = false,
             .libelleSoumission = QStringLiteral("Ne rien reprendre")},
            parent),
        magasins_(std::move(magasins))
  {
    setObjectName(QStringLiteral("repriseMobilier"));
    QStringList nonMesures;
    bool majore = false;
    for (qsizetype s = 0; s < magasins_.size(); ++s)
      for (const MobilierMagasin& piece : magasins_[s].mobilier) {
        // The default margin of 0 is enough here, since the margin changes sizes but not the
        // number of elements.
        if (elementsDuMobilier(piece).isEmpty()) {
          nonMesures << _nomPiece(piece);
          continue;
        }
        entrees_.push_back({s, piece, nullptr});
        choisis_.insert(piece.id);
        // One measured "vitrine" or "mur" is enough to start the margin at 10 instead of 0.
        majore = majore || piece.type == u"vitrine" || piece.type == u"mur";
      }

    // Without a measured piece the margin field is not created and its pointer stays null, which
    // `_marge` reads as 0.
    if (entrees_.empty()) {
      auto* aucun = new QLabel(QStringLiteral("Aucune partie mesurée en largeur et hauteur."));
      aucun->setObjectName(QStringLiteral("aucunePartie"));
      aucun->setWordWrap(true);
      ajouterChamp(aucun);
    } else {
      majoration_ = new ChampNombre(QStringLiteral("Majoration (ajoutée à la largeur et à la hauteur)"),
                                    {.suffixe = QStringLiteral("cm")});
      majoration_->setObjectName(QStringLiteral("majoration"));
      // Set before the connection, so the initial value cannot start a refresh before the rows
      // exist.
      majoration_->definirTexte(majore ? Format::nombre(10) : QStringLiteral("0"));
      connect(majoration_, &ChampNombre::change, this, [this] { _actualiser(); });
      ajouterChamp(majoration_);
    }

    std::optional<qsizetype> precedent;
    // Taken by reference because `_ligne` stores the detail label in the entry; on a copy the
    // pointer would be lost.
    for (_Entree& e : entrees_) {
      // Entries follow the order of the stores, so a new index means a new store. The empty
      // optional differs from each index, which gives the first store its heading too; a store
      // with nothing measured gets none.
      if (magasins_.size() > 1 && precedent != e.magasin) {
        const Magasin& m = magasins_[e.magasin];
        const QString titre = m.texte(u"nom").isEmpty()
                                  ? m.texte(u"enseigne") + QStringLiteral(" · mobilier commun à l’enseigne")
                                  : m.titre();
        auto* entete = new QLabel(titre);
        entete->setObjectName(QStringLiteral("enteteMagasin"));
        entete->setWordWrap(true);
        QFont f = entete->font();
        f.setPixelSize(12);
        f.setWeight(QFont::Medium);
        f.setLetterSpacing(QFont::AbsoluteSpacing, 1.7);
        entete->setFont(f);
        entete->setStyleSheet(QStringLiteral("color: %1;").arg(theme::hex(couleurs::primaire)));
        ajouterChamp(entete);
      }
      precedent = e.magasin;
      ajouterChamp(_ligne(e));
    }

    if (!nonMesures.isEmpty()) {
      auto* pas = new QLabel(QStringLiteral("Pas encore mesuré : ") + nonMesures.join(QStringLiteral(", ")) +
                             QLatin1Char('.'));
      pas->setObjectName(QStringLiteral("pasEncoreMesure"));
      pas->setWordWrap(true);
      definirRole(pas, Role::secondaire);
      ajouterChamp(pas);
    }

    // The elements are computed at submission, and their list type is the one the coroutine below
    // looks for in the layer's result.
    connect(this, &Formulaire::soumettre, this, [this] { fermerFormulaire(this, _elements()); });
    _actualiser();
  }

private:
  struct _Entree {
    qsizetype magasin; // index in magasins_
    MobilierMagasin mobilier;
    QLabel* detail = nullptr; // its parts, under its box
  };

  QWidget* _ligne(_Entree& e)
  {
    auto* ligne = new QWidget;
    auto* colonne = new QVBoxLayout(ligne);
    colonne->setContentsMargins(0, 0, 0, 0);
    colonne->setSpacing(2);
    QString titre = _nomPiece(e.mobilier);
    if (e.mobilier.quantite)
      titre += QStringLiteral(" × ") + QString::number(*e.mobilier.quantite);
    auto* boite = new _Case(titre, ligne);
    boite->setObjectName(QStringLiteral("piece_%1").arg(e.mobilier.id));
    // Ticked before the connection: the constructor has already put the id in the set.
    boite->setChecked(true);
    const qint64 id = e.mobilier.id;
    connect(boite, &QCheckBox::toggled, this, [this, id](bool coche) {
      if (coche)
        choisis_.insert(id);
      else
        choisis_.remove(id);
      _actualiser();
    });
    colonne->addWidget(boite);
    auto* detail = new QLabel(ligne);
    detail->setObjectName(QStringLiteral("detailPiece"));
    definirRole(detail, Role::secondaire);
    detail->setContentsMargins(26, 0, 0, 0);
    colonne->addWidget(detail);
    e.detail = detail;
    return ligne;
  }

  double _marge() const
  {
    if (!majoration_)
      return 0;
    // An empty field counts as 0, and the value is kept between 0 and 100: 250 becomes 100, -5
    // becomes 0.
    return std::clamp(majoration_->valeur().value_or(0.0), 0.0, 100.0);
  }

  QString _titre(const _Entree& e) const { return magasins_[e.magasin].titre(); }

  QList<ElementRepris> _elements() const
  {
    const double m = _marge();
    QList<ElementRepris> r;
    for (const _Entree& e : entrees_)
      if (choisis_.contains(e.mobilier.id))
        r << elementsDuMobilier(e.mobilier, _titre(e), m);
    return r;
  }

  // Converts the unticked pieces as well, so their details follow the margin, but counts only the
  // ticked ones. The count is of elements, not copies: a fully measured "cp" with a quantity of 3
  // adds 2, though each element has a quantity of 6.
  void _actualiser()
  {
    const double m = _marge();
    qsizetype n = 0;
    for (const _Entree& e : entrees_) {
      const QList<ElementRepris> elements = elementsDuMobilier(e.mobilier, _titre(e), m);
      QStringList lignes;
      for (const ElementRepris& el : elements)
        lignes << el.partie + QLatin1Char(' ') + Format::dimensions(el.largeur, el.hauteur) +
                      QStringLiteral(" × ") + QString::number(el.quantite);
      if (e.detail)
        e.detail->setText(lignes.join(QLatin1Char('\n')));
      if (choisis_.contains(e.mobilier.id))
        n += elements.size();
    }
    // With nothing ticked the form can still be submitted; it then answers an empty list, which is
    // not a cancellation.
    boutonSoumettre()->setText(n >= 1 ? QStringLiteral("Ajouter ") +
                                            Format::pluriel(n, QStringLiteral("élément"))
                                      : QStringLiteral("Ne rien reprendre"));
  }

  QList<Magasin> magasins_;
  std::vector<_Entree> entrees_;
  QSet<qint64> choisis_;
  ChampNombre* majoration_ = nullptr;
};

} // namespace

QCoro::Task<std::optional<QList<ElementRepris>>> choisirMobilierAReprendre(QWidget* contexte,
                                                                           QList<Magasin> magasins)
{
  Couche* couche = ouvrirCouche(contexte, estEnModeBureau(contexte));
  if (!couche)
    co_return std::nullopt;
  couche->definirContenu(new _RepriseMobilier(std::move(magasins), couche));
  // Nothing to type first: the margin field waits for the user, the layer holds the keyboard.
  couche->setFocus(Qt::OtherFocusReason);
  // Suspends until the layer closes. The pointer form of any_cast gives null instead of throwing
  // when the result holds no such list, and that case is answered as a cancellation.
  std::any valeur = co_await couche->fermeture();
  if (auto* elements = std::any_cast<QList<ElementRepris>>(&valeur))
    co_return std::move(*elements);
  co_return std::nullopt;
}
