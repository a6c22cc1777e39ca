// Parses a decimal number from text received over the link.
native Report(channel, value);

parse_int(const text{}, &value)
{
    new i = 0;
    new sign = 1;
    value = 0;
    if (text{0} == '-')
    {
        sign = -1;
        i = 1;
    }
    if (text{i} < '0' || text{i} > '9')
        return 0;
    while (text{i} >= '0' && text{i} <= '9')
    {
        value = value * 10 + text{i} - '0';
        i++;
    }
    value *= sign;
    return i;
}

main()
{
    new number;
    if (parse_int("-1234", number) > 0)
        Report(1, number);
}
