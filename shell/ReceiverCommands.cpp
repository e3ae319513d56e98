/*
 * Defines a table of 60 bracketed command names, from [PROFILE_BEGIN] at index 0 to [PROFILE_END]
 * at index 59.
 */
#include "shell/ReceiverCommands.h"

// [OUTPUT] stands at 14 and 16 and [PORT] at 15 and 17, so a name does not identify one index.
// Removing an entry without lowering the 60 still compiles, but shifts the later ones down and
// leaves a null pointer last.
const std::array<const char*, 60> g_pszReceiverCommands = {
    "[PROFILE_BEGIN]", "[SECURENET]",     "[RTKRADIOCONFIG]",  "[BASEMODE]",          "[ANTENNAINFO]",
    "[ENABLEGEOFENCE]", "[NAVELEVMASK]",  "[TRACKELEVMASK]",   "[CORVANTAALTSAT]",    "[DEFINECVSAT]",
    "[TRACKINGMODE]",  "[NAVMEASUSE]",    "[REFNAME]",         "[GLONASSCORRECTION]", "[OUTPUT]",
    "[PORT]",          "[OUTPUT]",        "[PORT]",            "[2DNAVMODE]",         "[NAVMODEPREF]",
    "[PDOPLIMIT]",     "[RTKTIMEOUT]",    "[RTKFLOATTIMEOUT]", "[PRDGPSMODE]",        "[PRDGPSTIMEOUT]",
    "[REFSTNPOS]",     "[MULTIPATH]",     "[L1FALLBACK]",      "[DYNAMICS]",          "[RTKMULTIPATH]",
    "[RTKSYNCMODE]",   "[RTKFIXMODE]",    "[GEOIDALMODEL]",    "[SETUTCOFFSET]",      "[SETDUALRTK]",
    "[IONORTKMODE]",   "[CORVANTAMODE]",  "[FORCETALKERID]",   "[ENABLEQUICKSTART]",  "[SOLIDEARTHTIDE]",
    "[EVENTLATCH]",    "[NTRIPCONFIG]",   "[MODEMCONFIG]",     "[RTKMODE]",           "[SBASLIST]",
    "[DSBID]",         "[RADIOCONTROL]",  "[FREEWAVECONFIG]",  "[GGAMODE]",           "[ETHCONFIG]",
    "[SERIALMODE]",    "[USBMODE]",       "[CVNETPRIORITY]",   "[DATUM]",             "[BTSET]",
    "[FIXBASELINE]",   "[ANTALIGN]",      "[BUZZER]",          "[RADIO]",             "[PROFILE_END]",
};
