// Fleet log. `qorcc sync-stubs` brings the handlers below in line with tw_project.json: it adds
// the live-data, archive and ignition handlers and gives report() the size the project declares.
#include "project.inc"

// Speed limit in km/h.
new g_limit = 90;

public start()
{
    Diagnostics("fleet log started");
}

public report(const data[])
{
    Diagnostics("report of %d cells", data[0]);
    EmitEvent("fleet/report", data[0]);
}

public setLimit(limit)
{
    g_limit = limit;
}
