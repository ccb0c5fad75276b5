/*
 * Keeps the one pointer to the installed services, null until install.
 */
#include "Platform/HostServices.h"

namespace {
HostServices* g_services = nullptr;
}  // namespace

void HostServices::install(HostServices* services) { g_services = services; }

HostServices* HostServices::installed() { return g_services; }
