// Builds a row of values through an array result; leaves a block early with a jump.
native Report(channel, value);

makeRow(base)
{
    new row[3];
    for (new i = 0; i < 3; i++)
        row[i] = base + i;
    return row;
}

main()
{
    new values[3];
    values = makeRow(10);
    {
        new k = values[0];
        if (k > 5)
            goto done;
        Report(0, k);
    }
done:
    Report(1, values[2]);
}
