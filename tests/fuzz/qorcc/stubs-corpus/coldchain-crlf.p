// Cold chain monitor: the generated project.inc registers the configuration, the live data and
// the two handlers below with the device.
#include "project.inc"

// Alarm threshold in tenths of a degree.
new g_thresholdTenths = 80;

forward onClimate();
forward setThreshold(tenths);

public onClimate()
{
    Diagnostics("climate sample requested");
}

public setThreshold(tenths)
{
    g_thresholdTenths = tenths;
    Diagnostics("alarm threshold now %d tenths", g_thresholdTenths);
}
