// Door controller as an automaton with entry functions.
native SetOutput(pin, level);
native Log(code);

forward OnButton();
forward OnTimeout();

main()
{
    state closed;
}

entry() <closed>
{
    SetOutput(1, 0);
}

entry() <opening, open>
{
    SetOutput(1, 1);
}

public OnButton() <closed>
{
    state opening;
}

public OnButton() <opening, open>
{
    Log(2);
}

public OnTimeout() <opening>
{
    state open;
}

public OnTimeout() <open>
{
    state closed;
}

public OnTimeout() <closed>
{
    Log(1);
}
