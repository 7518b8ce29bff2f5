// Supplier documents: reading a new one, the screen that checks its lines and receives them into
// stock in one go, the list of documents, and the conversion of a read line to a stock quantity.
#pragma once

#include "api/modeles.h"

#include <QCoroTask>
#include <QPointer>
#include <QWidget>

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class ChampChoix;
class ChampDate;
class ChampNombre;
class ChampTexte;
class QLabel;
class QPushButton;
class QScrollArea;
class QVBoxLayout;
template <typename T> class Chargeur;

// What a read line adds to an article's stock: a quantity in the article's unit, or a whole number
// of the article's rolls; neither when the line cannot be converted.
struct EntreeStock {
  std::optional<double> quantite;
  std::optional<qint64> rouleaux;
  bool operator==(const EntreeStock&) const = default;
};
EntreeStock entreeEnStock(const ArticleStock& article, const LignePiece& ligne);

// One editable line of a document: the read line (none for a line added by hand), the texts of
// its fields, the chosen article, the tick and the by-rolls choice.
struct _LigneSaisie {
  _LigneSaisie(std::optional<LignePiece> lue, std::optional<ArticleStock> article);

  void choisir(std::optional<ArticleStock> article, bool proposition = false);
  bool _aRouleaux() const;
  bool enRouleaux() const { return _aRouleaux() && parRouleaux; }
  std::optional<double> entree() const;
  void basculer(bool rouleaux);

  std::optional<LignePiece> lue;
  QString rouleaux;
  QString quantite;
  QString montant;
  std::optional<ArticleStock> article;
  bool aStocker = true;
  bool parRouleaux = true;
};

// Picks a document file and reads it on the server, then opens it: none when nothing was read,
// true when its screen closed after a reception or a deletion, false otherwise.
QCoro::Task<std::optional<bool>> lirePiece(QWidget* contexte);
// Pushes the document screen; true when it closed after a reception or a deletion.
QCoro::Task<bool> ouvrirPiece(QWidget* contexte, PieceFournisseur piece);
// Loads a document and opens it; failures are shown.
QCoro::Task<> ouvrirPieceParId(QWidget* contexte, qint64 id);

namespace stock {
// The preview of a document's picture.
QWidget* _apercuPiece(const PieceFournisseur& piece, QWidget* parent);
// The wait shown while a document is read; it cannot be dismissed.
class _LectureEnCours : public QWidget {
  Q_OBJECT
public:
  explicit _LectureEnCours(QWidget* parent = nullptr);
};
class _EditeurLigne;
} // namespace stock

class EcranPiece : public QWidget {
  Q_OBJECT
public:
  explicit EcranPiece(PieceFournisseur piece, QWidget* parent = nullptr);
  ~EcranPiece() override;

  const PieceFournisseur& piece() const { return piece_; }
  const std::vector<std::unique_ptr<_LigneSaisie>>& lignes() const { return lignes_; }
  std::optional<qint64> fournisseurChoisi() const { return fournisseur_; }
  QString type() const { return type_; }
  bool occupe() const { return occupe_; }
  bool charge() const { return articles_.has_value(); }
  QPushButton* boutonEntrer() const { return entrer_; }
  QList<stock::_EditeurLigne*> editeurs() const;

  bool _voitFichier() const;
  QCoro::Task<> _charger();
  // A received document (nothing to type on it) read again from the server, with the articles.
  QCoro::Task<> _actualiser();
  void _remplir(const PieceFournisseur& piece);
  void _ajouterLigne();
  QCoro::Task<> _receptionner();
  QCoro::Task<> _relire();
  QCoro::Task<> _supprimer();
  QCoro::Task<> _voirPiece();
  void _majBouton();

private:
  void _construire();
  QWidget* _enTete(QWidget* parent);
  QWidget* _champsPiece(QWidget* parent);
  QWidget* _lignesRecues(QWidget* parent);
  void _definirOccupe(bool occupe);
  void _majChamps();

  PieceFournisseur piece_;
  QString type_;
  std::optional<QList<ArticleStock>> articles_;
  QList<Fournisseur> fournisseurs_;
  std::exception_ptr erreur_;
  std::vector<std::unique_ptr<_LigneSaisie>> lignes_;
  std::vector<std::unique_ptr<_LigneSaisie>> retirees_;
  std::optional<qint64> fournisseur_;
  QString numero_;
  std::optional<QDateTime> date_;
  bool occupe_ = false;

  QVBoxLayout* corps_;
  QWidget* contenu_ = nullptr;
  QPushButton* menu_ = nullptr;
  QPushButton* entrer_ = nullptr;
  QWidget* barreBas_ = nullptr;
  QVBoxLayout* dansLignes_ = nullptr;
  QLabel* aucuneLigne_ = nullptr;
  QLabel* aideFacture_ = nullptr;
  ChampChoix* choixFournisseur_ = nullptr;
  ChampTexte* numeroChamp_ = nullptr;
  ChampDate* dateChamp_ = nullptr;
  QWidget* typeChamp_ = nullptr;
  QPushButton* ajouter_ = nullptr;
};

namespace stock {

// The editor of one line of a document: it updates itself at each keystroke.
class _EditeurLigne : public QWidget {
  Q_OBJECT
public:
  _EditeurLigne(int numero, _LigneSaisie* ligne, const QList<ArticleStock>* articles, bool voirCouts,
                std::function<void()> change, QWidget* parent);
  _LigneSaisie* ligne() const { return ligne_; }
  void definirNumero(int numero);
  void definirActif(bool actif);
  QString titre() const;
  QString aideMontant() const;
  QString aideArticle() const;
  ChampNombre* champQuantite() const { return nombre_; }
  ChampNombre* champMontant() const { return montant_; }
  ChampChoix* champArticle() const { return article_; }
  void cocher(bool coche);
  // The help of the article drop-down for a line and its article; empty when none.
  static QString _origine(const _LigneSaisie& ligne);
  // The read summary of a line.
  static QString _lu(const LignePiece& ligne, bool voirCouts);

private:
  void _construireSaisie();
  void _actualiser();

  int numero_;
  _LigneSaisie* ligne_;
  const QList<ArticleStock>* articles_;
  bool voirCouts_;
  std::function<void()> change_;
  bool actif_ = true;
  QWidget* coche_;
  QLabel* titre_;
  QWidget* saisie_;
  QVBoxLayout* dansSaisie_;
  QLabel* horsStock_;
  ChampChoix* article_ = nullptr;
  QWidget* mode_ = nullptr;
  ChampNombre* nombre_ = nullptr;
  ChampNombre* montant_ = nullptr;
  QWidget* aide_ = nullptr;
};

} // namespace stock

// The list of supplier documents: those to check, then those received.
class ListePieces : public QWidget {
  Q_OBJECT
public:
  using Rappel = std::function<QCoro::Task<>()>;
  explicit ListePieces(Rappel apres, QWidget* parent = nullptr);
  Chargeur<QList<PieceFournisseur>>* chargeur() const { return chargeur_; }
  // The summary of a document's row.
  static QString resume(const PieceFournisseur& piece);
  QCoro::Task<> _ouvrir(PieceFournisseur piece);

private:
  Rappel apres_;
  Chargeur<QList<PieceFournisseur>>* chargeur_;
};
