// Several software timers driven from one tick.
native SetTimer(const callback{}, interval, repeat);
native Fire(index);

const TIMERS = 4;

new remaining[TIMERS];
new periods[TIMERS] = [5, 10, 30, 60];

forward OnTick();

public OnTick()
{
    for (new i = 0; i < TIMERS; i++)
    {
        if (remaining[i] <= 0)
            continue;
        remaining[i]--;
        if (remaining[i] == 0)
        {
            Fire(i);
            remaining[i] = periods[i];
        }
    }
}

main()
{
    for (new i = 0; i < TIMERS; i++)
        remaining[i] = periods[i];
    SetTimer("OnTick", 1000, 1);
}
