/* The engine interface: the one C interface between the executable and the `app` library.
   No C++ object and no memory crosses it: the executable gives texts and numbers, and gets
   opaque handles back. On Windows the executable loads data\app.so at run time and finds
   these functions with GetProcAddress; on Linux it does the same with dlopen. */
#ifndef TENZAL_MOTEUR_H
#define TENZAL_MOTEUR_H

#include <stdint.h>

#if defined(_WIN32)
#  if defined(TZ_EXPORT_MOTEUR)
#    define TZ_MOTEUR_API __declspec(dllexport)
#  else
#    define TZ_MOTEUR_API __declspec(dllimport)
#  endif
#else
#  define TZ_MOTEUR_API __attribute__((visibility("default")))
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Paths are UTF-16 on Windows (as the system gives them), UTF-8 elsewhere. */
#if defined(_WIN32)
typedef wchar_t TzCaractere;
#else
typedef char TzCaractere;
#endif

/* The start properties, in the order the engine takes them. */
typedef struct TzProprietes {
  const TzCaractere* dossierAssets; /* <data>\assets */
  const TzCaractere* fichierIcu;    /* <data>\icudtl.dat */
  const TzCaractere* fichierApp;    /* <data>\app.so (a Windows library; libapp.so on Linux): the application code */
  const char* pointEntree;          /* empty: the default entry */
  int nbArguments;                  /* entry arguments, UTF-8, after the program's own path */
  const char* const* arguments;
  int32_t reglages[4];              /* engine settings; [3] is 2 on Windows before 10 */
  int8_t reglage8;
} TzProprietes;

typedef struct TzControleur TzControleur; /* the view controller: owns the engine and its view */
typedef struct TzMoteur TzMoteur;
typedef struct TzVue TzVue;
typedef struct TzRegistraire TzRegistraire;
typedef void (*TzRappel)(void* donnees);

/* Starts the engine and its view for a client area of largeur x hauteur physical pixels.
   Answers null only when nothing could be allocated; the engine or the view may still be
   missing (tz_controleur_moteur / tz_controleur_vue answer null) when the display failed. */
TZ_MOTEUR_API TzControleur* tz_controleur_creer(int largeur, int hauteur, const TzProprietes* proprietes);
TZ_MOTEUR_API TzMoteur* tz_controleur_moteur(TzControleur* controleur);
TZ_MOTEUR_API TzVue* tz_controleur_vue(TzControleur* controleur);
/* Offers a message of the top-level window; answers 1 and sets *resultat when the engine
   handled it (the window then answers that result at once). */
TZ_MOTEUR_API int tz_controleur_message(TzControleur* controleur, void* fenetre, uint32_t message,
                                        uintptr_t wparam, intptr_t lparam, intptr_t* resultat);
/* Shuts the engine down and frees the view. */
TZ_MOTEUR_API void tz_controleur_detruire(TzControleur* controleur);

/* The view's native window: an HWND on Windows, made to be the child of the host's window. */
TZ_MOTEUR_API void* tz_vue_fenetre(TzVue* vue);
/* Asks for a new frame to be drawn. While the view is not on screen, it is made ready for its
   first frame (styled), which is drawn once it is shown. */
TZ_MOTEUR_API void tz_vue_redessiner(TzVue* vue);

/* Calls `rappel` once, on the UI thread, after the next frame has been drawn (while the view is
   not on screen: once it is ready for its first one). */
TZ_MOTEUR_API void tz_moteur_apres_image(TzMoteur* moteur, TzRappel rappel, void* donnees);
/* Reloads the system fonts (after WM_FONTCHANGE). */
TZ_MOTEUR_API void tz_moteur_recharger_polices(TzMoteur* moteur);
/* The registrar of a plug-in, by name; it lives as long as the engine. */
TZ_MOTEUR_API TzRegistraire* tz_moteur_registraire(TzMoteur* moteur, const char* nomPlugin);
/* A plug-in tells the engine which message channel it serves (may be called more than once). */
TZ_MOTEUR_API void tz_registraire_canal(TzRegistraire* registraire, const char* canal);

/* The DPI of a monitor (an HMONITOR on Windows; ignored elsewhere), 96 when unknown. */
TZ_MOTEUR_API uint32_t tz_dpi_moniteur(void* moniteur);
/* After the executable made a console, the engine reopens its own output streams on it. */
TZ_MOTEUR_API void tz_resynchroniser_sorties(void);

/* Linux only: the window rules, in logical pixels. */
typedef struct TzFenetre {
  const char* titre;
  int x, y, largeur, hauteur;
  int largeurMin, hauteurMin;
} TzFenetre;
/* Linux only: shows the view in a window of its own, maximised once its first frame is drawn,
   and runs until it closes; answers the exit code. */
TZ_MOTEUR_API int tz_controleur_executer(TzControleur* controleur, const TzFenetre* fenetre);

#ifdef __cplusplus
}
#endif

#endif
