// Validates its configuration and stops the script on a bad value.
native GetSetting(index);
native Log(code);

check(value, low, high)
{
    assert low <= high;
    if (value < low || value > high)
    {
        Log(value);
        exit 2;
    }
    return value;
}

main()
{
    new interval = check(GetSetting(0), 1, 3600);
    new speed = check(GetSetting(1), 0, 250);
    Log(interval + speed);
}
