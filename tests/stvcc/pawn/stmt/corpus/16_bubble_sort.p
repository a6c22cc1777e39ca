// Sorts the last readings before reporting the median.
native ReadSensor(channel);
native Report(channel, value);

sort(values[], count)
{
    for (new i = 0; i < count - 1; i++)
    {
        new swapped = 0;
        for (new j = 0; j < count - 1 - i; j++)
        {
            if (values[j] > values[j + 1])
            {
                new t = values[j];
                values[j] = values[j + 1];
                values[j + 1] = t;
                swapped = 1;
            }
        }
        if (!swapped)
            break;
    }
}

main()
{
    new readings[7];
    for (new i = 0; i < sizeof readings; i++)
        readings[i] = ReadSensor(i);
    sort(readings, sizeof readings);
    Report(0, readings[sizeof readings / 2]);
}
