// The platform plug-ins and their registration with the engine.
#pragma once

#include "controleur_vue.h"

// Each plug-in's registration entry: it tells the engine which message channel it serves.
void LecteurAudioPluginRegisterWithRegistrar(const InterfaceMoteur& moteur, TzRegistraire* registraire);
void SelecteurFichiersPluginRegisterWithRegistrar(const InterfaceMoteur& moteur, TzRegistraire* registraire);
void NuageCorePluginRegisterWithRegistrar(const InterfaceMoteur& moteur, TzRegistraire* registraire);
void StockageSecurisePluginRegisterWithRegistrar(const InterfaceMoteur& moteur, TzRegistraire* registraire);
void EnregistreurAudioPluginRegisterWithRegistrar(const InterfaceMoteur& moteur, TzRegistraire* registraire);
void PartagePluginRegisterWithRegistrar(const InterfaceMoteur& moteur, TzRegistraire* registraire);
void LanceurUrlPluginRegisterWithRegistrar(const InterfaceMoteur& moteur, TzRegistraire* registraire);

// Registers the seven plug-ins, in their fixed order, once per engine.
void RegisterPlugins(const RegistrePlugins& registre);
