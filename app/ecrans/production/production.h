// Production stations: dashboard, tasks, printing, installation and machines.
#pragma once

#include "ecrans/production/impression.h"
#include "ecrans/production/machines.h"
#include "ecrans/production/pose.h"
#include "ecrans/production/tableau_de_bord.h"
#include "ecrans/production/taches.h"
