// Fixed-point arithmetic with a tag and user-defined operators.
native Report(channel, value);

const FIXED_ONE = 1000;

stock Fixed:fixed(value)
{
    return Fixed:(value * FIXED_ONE);
}

stock Fixed:operator*(Fixed:a, Fixed:b)
{
    return Fixed:((_:a * _:b) / FIXED_ONE);
}

stock Fixed:operator+(Fixed:a, Fixed:b)
{
    return Fixed:(_:a + _:b);
}

stock whole(Fixed:value)
{
    return _:value / FIXED_ONE;
}

main()
{
    new Fixed:area = fixed(3) * fixed(4) + fixed(1);
    Report(1, whole(area));
}
