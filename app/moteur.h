/* The engine interface: the one C interface between the executable and the `app` library.
   No C++ object crosses it. */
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

/* What the host hands the engine to start. Paths are UTF-8 and absolute. */
typedef struct TzDescription {
  const char* dossierAssets;   /* data/assets */
  const char* fichierIcu;      /* data/icudtl.dat (unused by this engine, kept for the host) */
  const char* fichierApp;      /* data/app.dll or data/libapp.so */
  const char* pointEntree;     /* empty: the default entry */
  int nbArguments;             /* entry arguments, after the program name */
  const char* const* arguments;
} TzDescription;

typedef struct TzVue TzVue;
typedef void (*TzRappel)(void* donnees);

/* Creates the engine and its view for a logical size in physical pixels; null on failure. */
TZ_MOTEUR_API TzVue* tz_vue_creer(const TzDescription* description, int largeur, int hauteur);
/* The view's native window (an HWND on Windows, an X11 window id or null elsewhere). */
TZ_MOTEUR_API void* tz_vue_fenetre(TzVue* vue);
/* Calls `rappel` once, after the next frame has been drawn. */
TZ_MOTEUR_API void tz_vue_apres_image(TzVue* vue, TzRappel rappel, void* donnees);
/* Offers a top-level window message; answers 1 and sets *resultat when the engine handled it. */
TZ_MOTEUR_API int tz_vue_message(TzVue* vue, void* fenetre, uint32_t message, uintptr_t wparam,
                                 intptr_t lparam, intptr_t* resultat);
/* Reloads the system fonts (after WM_FONTCHANGE). */
TZ_MOTEUR_API void tz_vue_recharger_polices(TzVue* vue);
/* The registrar of a plug-in, by name; null when unknown. */
TZ_MOTEUR_API void* tz_vue_registraire(TzVue* vue, const char* nomPlugin);
/* Linux only: shows the view in a window of its own and runs until it closes; answers the exit code. */
TZ_MOTEUR_API int tz_vue_executer(TzVue* vue);
/* Shuts the engine down and frees the view. */
TZ_MOTEUR_API void tz_vue_detruire(TzVue* vue);

#ifdef __cplusplus
}
#endif

#endif
