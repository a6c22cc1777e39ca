// Counts calls with a static local and reports every tenth one.
native Report(channel, value);

tick()
{
    static calls = 0;
    calls++;
    if (calls % 10 == 0)
        Report(1, calls);
    return calls;
}

main()
{
    new last = 0;
    for (new i = 0; i < 25; i++)
        last = tick();
    Report(2, last > 20 ? 1 : 0);
}
