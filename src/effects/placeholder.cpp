// effects placeholder
