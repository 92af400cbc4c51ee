@file:JvmName("Accounts")
package com.example.bank

import java.math.BigDecimal
import kotlin.math.absoluteValue

/**
 * A bank account with its history of [Transaction]s.
 *
 * @property owner the holder's name
 */
data class Account(val owner: String, private var balance: Long = 0L) {
    private val history = mutableListOf<Transaction>()
    val isOverdrawn: Boolean
        get() = balance < 0

    sealed class Transaction(val amount: Long) {
        class Deposit(amount: Long) : Transaction(amount)
        class Withdrawal(amount: Long) : Transaction(amount)
    }

    /* Amounts are in cents. /* A nested comment. */ Still a comment. */
    fun deposit(amount: Long) {
        require(amount > 0) { "deposit must be positive, was $amount" }
        balance += amount
        history += Transaction.Deposit(amount)
    }

    @Throws(IllegalStateException::class)
    fun withdraw(amount: Long): Boolean {
        if (amount > balance) return false
        balance -= amount
        history.add(Transaction.Withdrawal(amount))
        return true
    }

    fun statement(): String = buildString {
        appendLine("Statement for ${owner.uppercase()}:")
        for ((index, t) in history.withIndex()) {
            val sign = when (t) {
                is Transaction.Deposit -> '+'
                is Transaction.Withdrawal -> '-'
            }
            append("  #$index\t$sign${t.amount.absoluteValue}\n")
        }
        append("""
            |Balance: ${balance / 100}.${balance % 100}
            |Limits: "none"
        """.trimMargin())
    }

    companion object {
        const val MAX_CENTS = 1_000_000_00L
        private val RATE = BigDecimal("0.025")
        val mask = 0xFF_FFu
        val bits = 0b1010
        val ratio = 2.5e-3f
        val quote = '\''
        val omega = '\u03A9'

        inline fun <reified T : Any> describe(value: T?): String =
            value?.let { "${T::class.simpleName}: $it" } ?: "null"
    }
}

suspend fun transfer(from: Account, to: Account, cents: Long) {
    check(from !== to) { "same account" }
    if (from.withdraw(cents)) to.deposit(cents) // TODO: roll back on failure
    listOf(1, 2, 3).forEach { if (it !in 0..9) return@forEach }
}
