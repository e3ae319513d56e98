/*
 * Holds one plain pointer without owning it: installing another deletes nothing.
 */
#include "shell/MainFrameServices.h"

namespace {

IMainFrameServices* g_pMainFrameServices = nullptr;

}  // namespace

IMainFrameServices* GetMainFrameServices() { return g_pMainFrameServices; }

void SetMainFrameServices(IMainFrameServices* services) { g_pMainFrameServices = services; }
