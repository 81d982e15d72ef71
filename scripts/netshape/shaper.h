/* The live shaper: binds NFQUEUE `queue` and applies the model to every packet it is handed. */
#ifndef NETSHAPE_SHAPER_H
#define NETSHAPE_SHAPER_H

#include "model.h"

/* Runs until SIGTERM or SIGINT; returns the process exit code. */
int shaper_run(int queue, const struct model_config *config);

#endif
