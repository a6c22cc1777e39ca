// Two-dimensional table of thresholds per zone and level.
native Report(channel, value);

new thresholds[3][4] = [
    [10, 20, 30, 40],
    [15, 25, 35, 45],
    [12, 22, 32, 42]
];

level(zone, value)
{
    for (new i = 3; i >= 0; i--)
    {
        if (value >= thresholds[zone][i])
            return i + 1;
    }
    return 0;
}

main()
{
    for (new zone = 0; zone < sizeof thresholds; zone++)
        Report(zone, level(zone, 33));
}
