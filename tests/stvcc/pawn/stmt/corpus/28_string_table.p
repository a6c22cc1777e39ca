// Picks a text from a table of packed strings by index.
native SendText(const text{});

new const names[4]{8} = [
    "idle",
    "driving",
    "parked",
    "towed"
];

send_state(index)
{
    if (index < 0 || index >= sizeof names)
        index = 0;
    SendText(names[index]);
}

main()
{
    for (new i = 0; i < 5; i++)
        send_state(i);
}
