// The stock entries of one article: its sheet and the forms it opens (put-on-machine, reception,
// inventory, loss, settings), the inventory page of many articles, and the stock journal.
#pragma once

#include "api/modeles.h"
#include "widgets/champs.h"

#include <QAbstractButton>
#include <QCoroTask>
#include <QHash>
#include <QPointer>
#include <QWidget>

#include <cstdint>
#include <exception>
#include <functional>
#include <optional>

class ChampChoix;
class ChampNombre;
class ChampTexte;
class QLabel;
class QPushButton;
class QScrollArea;
class QVBoxLayout;
template <typename T> class BoutonsChoix;

namespace stock_saisies {
// Opens the put-on-machine form of an ink or machine part; true when an entry was saved.
QCoro::Task<bool> mettreEnMachine(QWidget* contexte, ArticleStock article);
} // namespace stock_saisies

// Opens the article sheet, then the entry chosen on it; true when an entry was saved.
QCoro::Task<bool> afficherArticle(QWidget* contexte, ArticleStock article);
// Opens the reception form over these articles, `article` chosen first (else the first of the
// list); true when a reception was saved. An empty list opens nothing.
QCoro::Task<bool> receptionner(QWidget* contexte, QList<ArticleStock> articles,
                               std::optional<ArticleStock> article = std::nullopt);

namespace stock {

// Whether the current user has that right.
bool droitCourant(const QString& code);

// The sheet of one article: its figures and the actions the rights allow; closes with the code of
// the chosen action.
class _FicheArticle : public QWidget {
  Q_OBJECT
public:
  explicit _FicheArticle(const ArticleStock& article, QWidget* parent = nullptr);
  // The labels of the action buttons, in order.
  QStringList actions() const;
};

// The supplier drop-down: "—", then the suppliers, loaded once.
class _ChoixFournisseur : public QWidget {
  Q_OBJECT
public:
  using Changement = std::function<void(std::optional<qint64>)>;
  _ChoixFournisseur(std::optional<qint64> id, Changement changement, QWidget* parent = nullptr);
  ChampChoix* champ() const { return champ_; }
  bool charge() const { return charge_; }

private:
  QCoro::Task<> _charger();
  void _remplir();

  std::optional<qint64> id_;
  Changement changement_;
  ChampChoix* champ_;
  QList<Fournisseur> fournisseurs_;
  bool charge_ = false;
};

// A loss of stock outside printing.
class _FormulairePerte : public Formulaire {
  Q_OBJECT
public:
  explicit _FormulairePerte(const ArticleStock& article, QWidget* parent = nullptr);
  QCoro::Task<> _enregistrer();

private:
  ArticleStock article_;
  ChampNombre* quantite_;
  ChampTexte* note_;
};

// The counted stock of one article, with the difference to the computed stock.
class _FormulaireInventaire : public Formulaire {
  Q_OBJECT
public:
  explicit _FormulaireInventaire(const ArticleStock& article, QWidget* parent = nullptr);
  QCoro::Task<> _enregistrer();
  // The counted stock less the computed one, for a typed text; none when it does not read.
  static std::optional<double> difference(const ArticleStock& article, const QString& texte);
  // The difference line for a typed text; empty when it does not read.
  static QString ecart(const ArticleStock& article, const QString& texte);

private:
  ArticleStock article_;
  ChampNombre* compte_;
  QLabel* ecart_;
  ChampTexte* note_;
};

// An ink or a machine part put on a machine.
class _FormulaireMiseEnMachine : public Formulaire {
  Q_OBJECT
public:
  explicit _FormulaireMiseEnMachine(const ArticleStock& article, QWidget* parent = nullptr);
  QCoro::Task<> _enregistrer();

private:
  ArticleStock article_;
  ChampNombre* quantite_;
  ChampTexte* note_;
};

// The cost field's starting text: four decimals, trailing zeros dropped, decimal comma.
QString _saisie(std::optional<double> valeur);

// Threshold, reference, supplier and, with "voir_couts", the purchase cost.
class _FormulaireArticle : public Formulaire {
  Q_OBJECT
public:
  explicit _FormulaireArticle(const ArticleStock& article, QWidget* parent = nullptr);
  QCoro::Task<> _enregistrer();

private:
  void _majAide();

  ArticleStock article_;
  QString coutInitial_;
  std::optional<qint64> fournisseur_;
  ChampNombre* cout_ = nullptr;
  ChampNombre* seuil_;
  ChampTexte* reference_;
};

// Goods received from a supplier for one article: whole rolls or a quantity, a price.
class _FormulaireReception : public Formulaire {
  Q_OBJECT
public:
  _FormulaireReception(QList<ArticleStock> articles, ArticleStock article, QWidget* parent = nullptr);
  QCoro::Task<> _enregistrer();

  bool _parRouleaux() const;
  std::optional<double> _entree() const;
  std::optional<double> _montant() const;
  const ArticleStock& article() const { return article_; }
  std::optional<qint64> fournisseur() const { return fournisseur_; }

private:
  void _choisirArticle(qint64 id);
  void _construireArticle();
  void _actualiser();

  QList<ArticleStock> articles_;
  ArticleStock article_;
  std::optional<qint64> fournisseur_;
  bool rouleaux_ = true;
  bool voirCouts_ = false;
  bool focusQuantite_ = false; // the first quantity field of a single-article form takes the focus
  QString texteRouleaux_ = QStringLiteral("1");
  QString texteQuantite_;
  QString textePrix_;
  QVBoxLayout* zoneArticle_;
  QWidget* zoneChoix_ = nullptr;
  BoutonsChoix<bool>* mode_ = nullptr;
  ChampNombre* nombre_ = nullptr;
  QLabel* entree_;
  ChampNombre* prix_ = nullptr;
  QVBoxLayout* zoneFournisseur_;
  QPointer<_ChoixFournisseur> choixFournisseur_;
  ChampTexte* document_;
  ChampTexte* note_;
};

// One row of the journal.
class _LigneMouvement : public QAbstractButton {
  Q_OBJECT
public:
  _LigneMouvement(const MouvementStock& mouvement, bool avecArticle, QWidget* parent = nullptr);
  const MouvementStock& mouvement() const { return mouvement_; }
  QString ligne() const { return ligne_; }
  QString quantite() const { return quantite_; }
  bool lienPiece() const { return lienPiece_; }
  bool actif() const;
  QSize sizeHint() const override;

protected:
  void paintEvent(QPaintEvent* evenement) override;

private:
  MouvementStock mouvement_;
  QString ligne_;
  QString quantite_;
  bool lienPiece_ = false;
};

} // namespace stock

// The page that counts the stock of many articles and records one inventory entry per count.
class EcranInventaire : public QWidget {
  Q_OBJECT
public:
  explicit EcranInventaire(QList<ArticleStock> articles, QWidget* parent = nullptr);
  // The articles with a readable count of 0 or more, in the list's order.
  QList<std::pair<ArticleStock, double>> _saisis() const;
  QCoro::Task<> _enregistrer();
  ChampNombre* champ(qint64 article) const { return comptes_.value(article); }
  QPushButton* bouton() const { return bouton_; }

private:
  void _actualiser();

  QList<ArticleStock> articles_;
  QHash<qint64, ChampNombre*> comptes_;
  ChampTexte* note_;
  QPushButton* bouton_;
  bool occupe_ = false;
};

// The stock journal, page after page, filtered by movement type.
class JournalStock : public QWidget {
  Q_OBJECT
public:
  explicit JournalStock(std::optional<qint64> article, QWidget* parent = nullptr);
  QCoro::Task<> _charger(bool depuisDebut = false);
  void _filtrer(const QString& type);

  const QList<MouvementStock>& mouvements() const { return mouvements_; }
  std::optional<QString> filtre() const { return filtre_; }
  qint64 pages() const { return pages_; }
  bool suite() const { return suite_; }
  bool chargement() const { return chargement_; }
  QList<stock::_LigneMouvement*> lignes() const;

private:
  void _afficher();

  std::optional<qint64> article_;
  QList<MouvementStock> mouvements_;
  std::optional<QString> filtre_;
  qint64 pages_ = 0;
  bool suite_ = true;
  bool chargement_ = false;
  std::exception_ptr erreur_;
  std::uint64_t generation_ = 0;
  int lignesMontrees_ = 0;

  QWidget* pile_;
  QWidget* erreurPanneau_ = nullptr;
  QScrollArea* zone_;
  BoutonsChoix<QString>* puces_;
  QWidget* vide_;
  QWidget* boite_;
  QVBoxLayout* dansBoite_;
  QWidget* indicateur_;
  QPushButton* plus_;
};

// The movements of one article under its name and stock.
class EcranMouvements : public QWidget {
  Q_OBJECT
public:
  explicit EcranMouvements(ArticleStock article, QWidget* parent = nullptr);
  JournalStock* journal() const { return journal_; }

private:
  JournalStock* journal_;
};
