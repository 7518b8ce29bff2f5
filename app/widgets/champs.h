// The pieces that every form is built from: the form page, the decorated text field, the
// required-field star and legend, the date field, the number field and the choice chips.
// They show what the screen gives them; the screen owns the values and reads the user's actions
// through their signals.
#pragma once

#include <QDateTime>
#include <QLabel>
#include <QLayout>
#include <QWidget>

#include <QCoroTask>

#include <array>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QScrollArea;
class QToolButton;
class QVBoxLayout;

// --- decoration of text fields ---

struct OptionsDecoration {
  QString aide{};             // help text under the field
  bool alignerEnHaut = false; // label and hint at the top, for fields of several lines
  QString exemple{};          // hint inside the empty field
  bool obligatoire = false;   // the label gets the red star
  QString suffixe{};          // text at the end of the field ("cm", "DT HT")
};

struct Decoration : OptionsDecoration {
  QString libelle{};
};

// decorationChamp("Largeur", {.obligatoire = true, .suffixe = "cm"})
Decoration decorationChamp(const QString& libelle, const OptionsDecoration& options = {});

// A label followed by " *" in the error red; read as "<label>, obligatoire".
class LibelleObligatoire : public QLabel {
  Q_OBJECT

public:
  explicit LibelleObligatoire(const QString& libelle, QWidget* parent = nullptr);
  const QString& libelle() const { return libelle_; }

private:
  QString libelle_;
};

// "* champ obligatoire", the star in the error red.
class LegendeObligatoire : public QLabel {
  Q_OBJECT

public:
  explicit LegendeObligatoire(QWidget* parent = nullptr);
};

// A text field with its decoration: the label above, the help under, the suffix at the end.
class ChampTexte : public QWidget {
  Q_OBJECT

public:
  explicit ChampTexte(const Decoration& decoration, QWidget* parent = nullptr, bool plusieursLignes = false);

  QLineEdit* ligne() const { return ligne_; }    // null for a field of several lines
  QPlainTextEdit* zone() const { return zone_; } // null for a one-line field
  QWidget* editeur() const;
  QWidget* libelle() const { return libelle_; }
  QLabel* aide() const { return aide_; }
  QLabel* suffixe() const { return suffixe_; }
  const Decoration& decoration() const { return decoration_; }

  QString texte() const;
  void definirTexte(const QString& texte);
  void definirActif(bool actif);

Q_SIGNALS:
  void texteModifie(const QString& texte);

protected:
  bool eventFilter(QObject* objet, QEvent* evenement) override;

private:
  void _placerSuffixe();

  Decoration decoration_;
  QWidget* libelle_ = nullptr;
  QLineEdit* ligne_ = nullptr;
  QPlainTextEdit* zone_ = nullptr;
  QLabel* aide_ = nullptr;
  QLabel* suffixe_ = nullptr;
};

// Capitals put in as the user types: at the start of each sentence, or of each word.
enum class Majuscules { phrases, mots };
// Installs them on the field's editor (one line or several): a lower-case letter typed there
// goes in upper case.
void mettreMajuscules(ChampTexte* champ, Majuscules majuscules);

// Brings a refused field into view in its scrolling column, gives it the focus and marks it in red
// (a drop-down list also shows `erreur` on its own error line) until the user changes it. Works on
// ChampTexte, ChampNombre, ChampChoix and any other input widget.
void signalerChamp(QWidget* champ, const QString& erreur = {});

// --- number field ---

struct OptionsNombre {
  QString suffixe{};
  bool entier = false; // no decimal key
  bool autofocus = false;
  bool actif = true;
  bool obligatoire = false;
  QString aide{};
};

// A one-line field for a number. It does not filter what is typed: the screen reads `valeur()`
// (Format::lire) and decides what a text that is not a number means.
class ChampNombre : public ChampTexte {
  Q_OBJECT

public:
  explicit ChampNombre(const QString& libelle, const OptionsNombre& options = {}, QWidget* parent = nullptr);

  std::optional<double> valeur() const;
  bool entier() const { return entier_; }

Q_SIGNALS:
  // After every change, with the new text.
  void change(const QString& texte);

protected:
  void showEvent(QShowEvent* evenement) override;

private:
  bool entier_;
  bool autofocus_;
};

// --- date field ---

// A read-only field that opens a date picker (then a time picker with `avecHeure`) on a click.
// The field shows the value it is given; a picked or cleared value is shown and emitted with
// `change`. The picker offers 1 January of two years back to 1 January of three years ahead.
class ChampDate : public QWidget {
  Q_OBJECT

public:
  ChampDate(const QString& libelle, std::optional<QDateTime> valeur, bool avecHeure = false,
            bool actif = true, bool obligatoire = false, QWidget* parent = nullptr);

  const std::optional<QDateTime>& valeur() const { return valeur_; }
  void definirValeur(std::optional<QDateTime> valeur);
  void definirActif(bool actif);
  bool avecHeure() const { return avecHeure_; }
  QString texte() const;
  // Another range for the picker than the default one below.
  void definirBornes(QDate premiere, QDate derniere);
  // Whether the clear button shows while there is a value (it does by default).
  void definirEffacable(bool effacable);

  // The range of the picker for a present moment.
  static QDate premiereDate(const QDateTime& maintenant);
  static QDate derniereDate(const QDateTime& maintenant);

  // Runs the picking sequence (what a click does).
  QCoro::Task<> choisir();

Q_SIGNALS:
  void change(std::optional<QDateTime> valeur);

protected:
  bool eventFilter(QObject* objet, QEvent* evenement) override;

private:
  void _actualiser();
  void _appliquer(std::optional<QDateTime> valeur);

  QString libelle_;
  std::optional<QDateTime> valeur_;
  bool avecHeure_;
  bool actif_;
  bool choixEnCours_ = false;
  bool effacable_ = true;
  std::optional<std::pair<QDate, QDate>> bornes_;
  ChampTexte* champ_;
  QLabel* calendrier_;
  QToolButton* effacer_;
};

// The content of the time picker layer: the hour and minute under the title, above "Annuler" and
// "OK", which closes the layer with the QTime chosen.
QWidget* contenuChoixHeure(const QString& titre, QTime initiale, QWidget* couche);

// A settings view's save: `*enCours` set and `bouton` disabled while `requete` runs, then both back
// and a failure shown. True when it succeeded and the view is still there; after false, the view
// is not to be touched.
QCoro::Task<bool> enregistrerReglages(QWidget* vue, bool* enCours, QPushButton* bouton,
                                      std::function<QCoro::Task<>()> requete);

// --- choice chips ---

// Lays its items out left to right, wrapping onto new lines.
class DispositionFlux : public QLayout {
public:
  explicit DispositionFlux(QWidget* parent, int ecartH = 8, int ecartV = 8);
  ~DispositionFlux() override;

  void addItem(QLayoutItem* item) override;
  int count() const override { return static_cast<int>(items_.size()); }
  QLayoutItem* itemAt(int index) const override;
  QLayoutItem* takeAt(int index) override;
  Qt::Orientations expandingDirections() const override { return {}; }
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int largeur) const override;
  void invalidate() override;
  QSize minimumSize() const override;
  QSize sizeHint() const override;
  void setGeometry(const QRect& rect) override;
  // Each line's room left spread between its items, which are centred on the line's height.
  void definirEtalement(bool etaler);

private:
  int _disposer(const QRect& rect, bool appliquer) const;
  void _placerLigne(const std::vector<std::pair<QLayoutItem*, QSize>>& ligne, const QRect& zone, int y,
                    int hauteur) const;
  std::vector<QLayoutItem*> items_;
  bool etaler_ = false;
  mutable std::array<std::pair<int, int>, 4> hauteurs_{
      {{-1, 0}, {-1, 0}, {-1, 0}, {-1, 0}}}; // width → height
  mutable std::size_t prochaine_ = 0;
  int ecartH_;
  int ecartV_;
};

// The chips without their value type.
class BoutonsChoixBase : public QWidget {
  Q_OBJECT

public:
  QPushButton* puce(int index) const;
  int nombre() const { return static_cast<int>(puces_.size()); }
  void definirActif(bool actif);

Q_SIGNALS:
  void touche(int index);

protected:
  explicit BoutonsChoixBase(QWidget* parent);
  void _construire(const QStringList& libelles);
  void _marquer(int index, bool choisi);
  virtual void _toucher(int index) = 0;

private:
  std::vector<QPushButton*> puces_;
};

// One chip per option, selected when its value is among `choisis`. A tap calls `toucher` with the
// chip's value; the chip does not change the selection: the screen calls `definirChoisis`.
template <typename T> class BoutonsChoix : public BoutonsChoixBase {
public:
  BoutonsChoix(std::vector<std::pair<T, QString>> options, std::vector<T> choisis,
               std::function<void(const T&)> toucher, bool actif = true, QWidget* parent = nullptr)
      : BoutonsChoixBase(parent), options_(std::move(options)), toucher_(std::move(toucher))
  {
    QStringList libelles;
    for (const auto& [valeur, libelle] : options_)
      libelles << libelle;
    _construire(libelles);
    definirChoisis(std::move(choisis));
    definirActif(actif);
  }

  void definirChoisis(std::vector<T> choisis)
  {
    choisis_ = std::move(choisis);
    for (int i = 0; i < nombre(); ++i) {
      bool choisi = false;
      for (const T& c : choisis_)
        if (c == options_[static_cast<std::size_t>(i)].first)
          choisi = true;
      _marquer(i, choisi);
    }
  }
  const std::vector<T>& choisis() const { return choisis_; }

private:
  void _toucher(int index) override
  {
    if (toucher_ && index >= 0 && index < nombre())
      toucher_(options_[static_cast<std::size_t>(index)].first);
  }

  std::vector<std::pair<T, QString>> options_;
  std::vector<T> choisis_;
  std::function<void(const T&)> toucher_;
};

// --- the form page ---

struct OptionsFormulaire {
  QString sousTitre{};
  bool legende = false; // shows LegendeObligatoire
  QString libelleSoumission = QStringLiteral("Enregistrer");
};

// A scrolling column: the title, the subtitle, the legend, the fields 10 apart, the filled submit
// button, the extra actions 8 apart and an outlined "Annuler". It neither validates nor saves: the
// screen handles `soumettre`, sets the busy flag around its call and closes the form. "Annuler"
// closes the layer that holds the form, without a value, and emits `annule`.
class Formulaire : public QWidget {
  Q_OBJECT

public:
  Formulaire(const QString& titre, const OptionsFormulaire& options = {}, QWidget* parent = nullptr);

  void ajouterChamp(QWidget* champ);
  void ajouterAction(QWidget* action);
  // While busy the submit button reads "Enregistrement…", both buttons are disabled, and the
  // layer or page that holds the form closes by none of the user's ways back.
  void definirOccupe(bool occupe);
  bool occupe() const { return occupe_; }
  inline static const QString enregistrement = QStringLiteral("Enregistrement…");

  QPushButton* boutonSoumettre() const { return soumettre_; }
  QPushButton* boutonAnnuler() const { return annuler_; }
  QScrollArea* defilement() const { return defilement_; }

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;
  bool hasHeightForWidth() const override;
  int heightForWidth(int largeur) const override;

Q_SIGNALS:
  void soumettre();
  void annule();

protected:
  bool eventFilter(QObject* objet, QEvent* evenement) override;
  void resizeEvent(QResizeEvent* evenement) override;

private:
  void _ordonnerTabulation();

  bool occupe_ = false;
  QString libelleSoumission_;
  std::vector<QWidget*> listeChamps_;
  std::vector<QWidget*> listeActions_;
  QScrollArea* defilement_;
  QWidget* contenu_;
  QVBoxLayout* champs_;
  QVBoxLayout* actions_;
  QPushButton* soumettre_;
  QPushButton* annuler_;
};
