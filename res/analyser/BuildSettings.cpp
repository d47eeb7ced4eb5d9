/*
 * Turns the build's macros into string constants for other sources.
 */
#include "res/analyser/BuildSettings.h"

const char* const kProductUrl = PACTERRA_PRODUCT_URL;
const char* const kMakerMail = PACTERRA_MAKER_MAIL;
const char* const kProductVersion = PACTERRA_VERSION;
