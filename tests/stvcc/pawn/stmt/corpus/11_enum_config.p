// Configuration record addressed by a group of constants.
native Report(channel, value);

const {
    cfgInterval = 0,
    cfgThreshold,
    cfgRetries,
    cfgCount
}

new settings[cfgCount];

apply(const values[], count)
{
    for (new i = 0; i < count; i++)
        Report(i, values[i]);
}

main()
{
    settings[cfgInterval] = 60;
    settings[cfgThreshold] = 75;
    settings[cfgRetries] = 3;
    apply(settings, cfgCount);
}
