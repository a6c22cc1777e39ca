// Counts the moves of the towers puzzle recursively.
native Report(channel, value);

new moves;

hanoi(disks, from, to, via)
{
    if (disks == 0)
        return;
    hanoi(disks - 1, from, via, to);
    moves++;
    hanoi(disks - 1, via, to, from);
}

main()
{
    moves = 0;
    hanoi(5, 1, 3, 2);
    Report(1, moves);
}
