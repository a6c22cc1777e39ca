// A device script of a project: the generated include first, then the handlers it registers.
#include "project.inc"

forward onLive(const data[], size);
forward setMode(mode);

public onLive(const data[], size)
{
    Diagnostics("live %d", size);
}

public setMode(mode)
{
    Diagnostics("mode %d", mode);
}

main()
{
}
