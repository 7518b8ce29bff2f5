// What a user may do, where screens of several areas ask it.
#pragma once

struct Moi;

// Rights "voir_couts" and "voir_montants": the margin report.
bool peutVoirMarges(const Moi& moi);
// Right "marquer_facture": billing is prepared.
bool peutPreparerFacturation(const Moi& moi);
// Rights "imprimer" or "gerer_stock": the put-on-machine entry is offered.
bool peutMettreEnMachine(const Moi& moi);
